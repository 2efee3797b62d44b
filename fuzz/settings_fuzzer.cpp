// The settings file's readers: the property list (XML or binary) and the archived values in it.
// Anything the readers accept must write out again readably, and the XML scanner may accept only
// what QXmlStreamReader reads to the same tree.
#include "fuzz_support.h"
#include "platform/archive_codec.h"
#include "platform/plist_binary.h"
#include "platform/plist_codec.h"
#include "platform/plist_xml.h"
#include "platform/settings_store.h"
#include "platform/system_log.h"

using namespace kelvarion;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const LogCapture quiet;
    const QByteArray bytes = fuzz::bytesOf(data, size);

    const std::optional<QVariant> root = plist::parse(bytes);
    if (!plist::isBinary(bytes) && root) {
        const auto streamed = plist::readXmlWithStreamReader(bytes);
        if (!streamed || !fuzz::sameTree(*root, *streamed))
            std::abort(); // the scanner accepted what QXmlStreamReader does not read so
    }
    if (!root)
        return 0;
    if (!plist::parse(plist::serialize(*root)))
        std::abort(); // written unreadably
    if (root->typeId() == QMetaType::QVariantMap) {
        const QVariantMap settings = root->toMap();
        for (const QVariant& value : settings) {
            if (value.typeId() != QMetaType::QByteArray)
                continue;
            (void)unarchiveColor(value.toByteArray());
            (void)unarchiveValue(value.toByteArray(), QMetaType::QVariantMap);
        }
    }

    // The store itself on the file: read, kept aside or not, written back.
    static const QString folder = fuzz::scratchFolder("settings");
    const QString path = folder + QStringLiteral("/settings.plist");
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    fuzz::writeFile(path, bytes);
    SettingsStore store(path);
    store.registerDefaults({{QStringLiteral("FirstTime"), true}});
    (void)store.boolForKey(QStringLiteral("FirstTime"));
    store.setBool(QStringLiteral("FirstTime"), false);
    if (!SettingsStore(path).contains(QStringLiteral("FirstTime")))
        std::abort(); // a value set was not kept
    return 0;
}
