/*
 * Drives the kernel's virtual USB host controller by reading its status file and writing one-line
 * commands to its attach and detach files. list() parses the status table, and both portOf() and
 * attach() search what it returns. attach() does the USB/IP import over a loopback connection
 * itself, then hands the connected socket to the kernel. Failures come back as false, -1 or an
 * empty list with text in *error; success leaves *error untouched, so it must be empty on entry
 * for portOf() and attach() to tell a failed read from a search without a match.
 */
#include "vhci_port.h"

#include "usbip_protocol.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <netinet/in.h>
#include <sstream>
#include <sys/socket.h>
#include <unistd.h>

namespace kelvarion {

namespace {

constexpr int kStateFree = 4;

bool writeSysfs(const std::string& file, const std::string& text, std::string* error) {
    std::ofstream out(std::string(VhciPort::kController) + "/" + file);
    out << text;
    // The stream buffers the text, so a command the kernel refuses shows up only once the flush
    // has sent it.
    out.flush();
    if (!out) {
        *error = "writing \"" + text + "\" to " + VhciPort::kController + "/" + file +
                 " failed: " + std::strerror(errno);
        return false;
    }
    return true;
}

} // namespace

std::vector<VhciPort::Status> VhciPort::list(std::string* error) {
    std::ifstream in(std::string(kController) + "/status");
    if (!in) {
        *error = std::string("no ") + kController + "/status: is vhci-hcd loaded?";
        return {};
    }
    std::vector<Status> ports;
    std::string line;
    std::getline(in, line); // header
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string hub, speed, devId, sockFd;
        Status s;
        // All seven columns must parse, or the line is skipped. The numbers are read as decimal,
        // so a zero-padded 0004 gives 4.
        if (fields >> hub >> s.port >> s.state >> speed >> devId >> sockFd >> s.localBusId) {
            s.highSpeed = hub == "hs";
            ports.push_back(s);
        }
    }
    return ports;
}

int VhciPort::portOf(const std::string& localBusId, std::string* error) {
    for (const Status& s : list(error)) {
        if (s.localBusId == localBusId) {
            return s.port;
        }
    }
    // An unreadable status file has already set a more exact message, which is kept.
    if (error->empty()) {
        *error = "no vhci port holds device " + localBusId;
    }
    return -1;
}

bool VhciPort::detach(int port, std::string* error) {
    return writeSysfs("detach", std::to_string(port), error);
}

int VhciPort::attach(std::uint16_t tcpPort, const std::string& busId, std::string* error) {
    int freePort = -1;
    for (const Status& s : list(error)) {
        if (s.highSpeed && s.state == kStateFree) {
            freePort = s.port;
            break;
        }
    }
    if (freePort < 0) {
        if (error->empty()) {
            *error = "no free high-speed vhci port";
        }
        return -1;
    }
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(tcpPort);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        *error = "cannot reach the USB/IP server on 127.0.0.1:" + std::to_string(tcpPort) + ": " +
                 std::strerror(errno);
        ::close(fd);
        return -1;
    }
    timeval timeout{5, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    const std::vector<std::uint8_t> request = emu::usbip::encodeImportRequest(busId);
    std::vector<std::uint8_t> reply(emu::usbip::kOpHeaderSize + emu::usbip::kDeviceRecordSize);
    std::size_t got = 0;
    bool ok = ::send(fd, request.data(), request.size(), MSG_NOSIGNAL) ==
              static_cast<ssize_t>(request.size());
    // TCP may deliver the reply in pieces. A closed connection (0), an error or the five-second
    // timeout (-1) ends the loop with ok false.
    while (ok && got < reply.size()) {
        const ssize_t n = ::recv(fd, reply.data() + got, reply.size() - got, 0);
        ok = n > 0;
        got += ok ? static_cast<std::size_t>(n) : 0;
    }
    emu::usbip::DeviceRecord device;
    if (!ok || !emu::usbip::decodeImportReply(reply, device)) {
        *error = "the USB/IP server did not export " + busId;
        ::close(fd);
        return -1;
    }
    // The kernel looks the descriptor number up in the writing process, so the socket must stay
    // open until the write is done.
    const std::string line = std::to_string(freePort) + " " + std::to_string(fd) + " " +
                             std::to_string(device.devId()) + " " + std::to_string(device.speed);
    const bool attached = writeSysfs("attach", line, error);
    ::close(fd); // the kernel holds its own reference to the socket
    return attached ? freePort : -1;
}

} // namespace kelvarion
