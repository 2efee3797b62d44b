# Compiler settings shared by every target of the project: kelvarion_options carries them.
add_library(kelvarion_options INTERFACE)
target_compile_options(kelvarion_options INTERFACE
    -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Woverloaded-virtual -Wformat=2
    -Wimplicit-fallthrough
    # Measurements are single-precision arithmetic; fused multiply-add would change their digits.
    -ffp-contract=off)
target_compile_definitions(kelvarion_options INTERFACE
    KELVARION_USB_VENDOR_ID=${KELVARION_USB_VENDOR_ID}
    KELVARION_VERSION="${PROJECT_VERSION}")
if(KELVARION_WERROR)
    target_compile_options(kelvarion_options INTERFACE -Werror)
endif()
if(KELVARION_SANITIZE)
    target_compile_options(kelvarion_options INTERFACE
        -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    target_link_options(kelvarion_options INTERFACE -fsanitize=address,undefined)
endif()
if(KELVARION_FUZZ)
    # Coverage for libFuzzer in every library; the fuzz targets link its driver.
    target_compile_options(kelvarion_options INTERFACE -fsanitize=fuzzer-no-link)
endif()
if(KELVARION_TSAN)
    target_compile_options(kelvarion_options INTERFACE -fsanitize=thread -fno-omit-frame-pointer)
    target_link_options(kelvarion_options INTERFACE -fsanitize=thread)
endif()

# kelvarion_add_library(NAME SOURCES... ) : a static library of one subsystem folder.
function(kelvarion_add_library name)
    add_library(${name} STATIC ${ARGN})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} PUBLIC kelvarion_options)
endfunction()
