/*
 * Runs the socket side of the emulator: one thread accepts a connection, answers its first
 * operation and, after an import, reads URB commands and passes them to the device. Replies travel
 * the other way through complete(), possibly from device threads, so urbFd_ and the writes on an
 * imported connection are guarded by writeMutex_. listen() has to succeed before serve() is
 * called. Both loops wait in poll() for at most 200 ms at a time, which is how they notice stop().
 */
#include "usbip_server.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace kelvarion::emu {

// Opens no socket yet. The device is held by reference and must outlive the server.
UsbipServer::UsbipServer(UsbipDevice& device, std::string address, std::uint16_t port, bool verbose)
    : device_(device)
    , address_(std::move(address))
    , port_(port)
    , verbose_(verbose) {
}

UsbipServer::~UsbipServer() {
    if (listenFd_ >= 0) {
        ::close(listenFd_);
    }
}

bool UsbipServer::listen(std::string* error) {
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port_);
    if (inet_pton(AF_INET, address_.c_str(), &addr.sin_addr) != 1) {
        *error = "not an IPv4 address: " + address_;
        return false;
    }
    // Only loopback: the emulated camera is never reachable from another machine.
    if ((ntohl(addr.sin_addr.s_addr) >> 24) != 127) {
        *error = "the emulator listens on loopback addresses only, not " + address_;
        return false;
    }
    listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // Lets a restarted emulator bind the port while connections of the previous run are still in
    // TIME_WAIT.
    const int one = 1;
    ::setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    if (::bind(listenFd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::listen(listenFd_, 4) != 0) {
        *error = "cannot listen on " + address_ + ":" + std::to_string(port_) + ": " +
                 std::strerror(errno);
        return false;
    }
    return true;
}

// Serves one connection at a time; further hosts wait in the listen backlog until the current one
// ends.
void UsbipServer::serve() {
    while (!stopping_) {
        pollfd p{listenFd_, POLLIN, 0};
        // A timeout and an interrupted poll() both go back to the check of stopping_.
        if (::poll(&p, 1, 200) <= 0) {
            continue;
        }
        const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
            continue;
        }
        // Replies are often small; without this, Nagle's algorithm could hold them back while
        // earlier data is unacknowledged.
        const int one = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        // The import reply is sent in here, while urbFd_ is still -1, so no RET_SUBMIT can get
        // ahead of it.
        if (operation(fd)) {
            ++imports_;
            std::fprintf(stderr, "emulator: device imported (plug-in %llu)\n",
                         static_cast<unsigned long long>(imports_.load()));
            {
                std::lock_guard lock(writeMutex_);
                // Set before connected(), so that a completion made from there on already finds
                // the connection.
                urbFd_ = fd;
            }
            device_.connected(*this);
            carryUrbs(fd);
            device_.disconnected();
            {
                // Cleared before the close below: a late complete() then drops its reply instead
                // of writing to a closed descriptor, or to a new one that got the same number.
                std::lock_guard lock(writeMutex_);
                urbFd_ = -1;
            }
            std::fprintf(stderr, "emulator: host detached the device\n");
        }
        ::close(fd);
    }
}

// A device list request also returns false, because its connection is closed once the reply is
// sent.
bool UsbipServer::operation(int fd) {
    std::uint8_t header[usbip::kOpHeaderSize];
    if (!readFull(fd, header, sizeof header)) {
        return false;
    }
    const std::span<const std::uint8_t> h(header);
    const std::uint16_t version = usbip::readU16(h, 0);
    const std::uint16_t code = usbip::readU16(h, 2);
    const usbip::DeviceRecord record = device_.record();
    if (code == usbip::kOpReqDevlist) {
        write(fd, usbip::encodeDevlistReply(record));
        return false;
    }
    if (code == usbip::kOpReqImport) {
        std::uint8_t busId[usbip::kBusIdSize];
        if (!readFull(fd, busId, sizeof busId)) {
            return false;
        }
        // Ends the id within the buffer even if the host filled all 32 bytes, so the comparison as
        // a C string cannot run past it.
        busId[sizeof busId - 1] = 0;
        const bool match = record.busId == reinterpret_cast<const char*>(busId);
        if (!match || version != usbip::kVersion) {
            std::fprintf(stderr, "emulator: refused import of \"%s\" (version %04x)\n",
                         reinterpret_cast<const char*>(busId), version);
        }
        write(fd, usbip::encodeImportReply(match ? &record : nullptr));
        return match;
    }
    std::fprintf(stderr, "emulator: unknown operation %04x\n", code);
    return false;
}

// Returns when the host closes the connection, a read fails, the command is unknown or stop() was
// called. The commands have no frame around them, so each one must be read completely, payload
// first and iso descriptors second, or the next header would start at the wrong byte.
void UsbipServer::carryUrbs(int fd) {
    std::vector<std::uint8_t> header(usbip::kUrbHeaderSize);
    while (!stopping_) {
        pollfd p{fd, POLLIN, 0};
        const int ready = ::poll(&p, 1, 200);
        if (ready == 0) {
            continue;
        }
        if (ready < 0 || !readFull(fd, header.data(), header.size())) {
            return;
        }
        const usbip::BasicHeader basic = usbip::decodeBasicHeader(header);
        if (basic.command == usbip::kCmdSubmit) {
            usbip::Urb urb;
            usbip::decodeSubmitHeader(header, urb);
            // Only OUT URBs bring a payload. An IN URB reaches the device with an empty data,
            // whatever its bufferLength.
            if (!urb.isIn() && urb.bufferLength > 0) {
                urb.data.resize(urb.bufferLength);
                if (!readFull(fd, urb.data.data(), urb.data.size())) {
                    return;
                }
            }
            // Both 0 and -1 mean no iso packets, so the test is for a positive count.
            if (urb.numberOfPackets > 0) {
                std::vector<std::uint8_t> iso(usbip::kIsoDescriptorSize *
                                              static_cast<std::size_t>(urb.numberOfPackets));
                if (!readFull(fd, iso.data(), iso.size())) {
                    return;
                }
                for (std::size_t i = 0; i < iso.size(); i += usbip::kIsoDescriptorSize) {
                    const std::span<const std::uint8_t> d(iso.data() + i,
                                                          usbip::kIsoDescriptorSize);
                    // Only offset and length are taken from the host; actual length and status
                    // start at 0 for the device to fill in.
                    urb.isoPackets.push_back({usbip::readU32(d, 0), usbip::readU32(d, 4), 0, 0});
                }
            }
            // Called without writeMutex_, so the device may call complete() from inside submit();
            // the mutex is not recursive.
            device_.submit(std::move(urb));
        } else if (basic.command == usbip::kCmdUnlink) {
            const std::uint32_t target = usbip::decodeUnlinkSeqnum(header);
            // Asked before the lock is taken, for the same reason as submit(). The answer picks
            // the status: kStatusUnlinked if the URB was dropped, 0 if its RET_SUBMIT has already
            // gone out.
            const bool dropped = device_.unlink(target);
            if (verbose_) {
                std::fprintf(stderr, "emulator: unlink %u: %s\n", target,
                             dropped ? "dropped" : "already completed");
            }
            std::lock_guard lock(writeMutex_);
            write(fd, usbip::encodeRetUnlink(basic.seqnum, basic.devId,
                                             dropped ? usbip::kStatusUnlinked : 0));
        } else {
            std::fprintf(stderr, "emulator: unknown command %u, closing the connection\n",
                         basic.command);
            // The length of an unknown command is unknown too, so the start of the next one cannot
            // be found.
            return;
        }
    }
}

// Encoding happens outside the lock. The lock then covers the whole write, so replies from
// different threads cannot mix their bytes. With no host attached the reply is dropped.
void UsbipServer::complete(const usbip::Urb& urb) {
    const std::vector<std::uint8_t> bytes = usbip::encodeRetSubmit(urb);
    std::lock_guard lock(writeMutex_);
    if (urbFd_ >= 0) {
        write(urbFd_, bytes);
    }
}

// recv() may return less than asked for, so this loops until size bytes are in. False means the
// peer closed or an error came up; data may then be partly filled.
bool UsbipServer::readFull(int fd, std::uint8_t* data, std::size_t size) {
    std::size_t got = 0;
    while (got < size) {
        const ssize_t n = ::recv(fd, data + got, size - got, 0);
        if (n == 0) {
            return false;
        }
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        got += static_cast<std::size_t>(n);
    }
    return true;
}

bool UsbipServer::write(int fd, const std::vector<std::uint8_t>& bytes) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        // MSG_NOSIGNAL turns a connection closed by the host into an error return; otherwise
        // SIGPIPE would end the process.
        const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        sent += static_cast<std::size_t>(n);
    }
    return true;
}

} // namespace kelvarion::emu
