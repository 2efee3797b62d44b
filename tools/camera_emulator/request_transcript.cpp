/*
 * Formats each control request as one text line, appends it to a file and reads such files back;
 * record() goes through describe(), so the file and a test's expected lines share one notation.
 */
#include "request_transcript.h"

#include "sim/transcript.h"

namespace kelvarion::emu {

RequestTranscript::RequestTranscript(const std::string& path)
    : file_(path, std::ios::app) {
}

std::string RequestTranscript::describe(const ControlRequest& r, std::span<const std::uint8_t> data,
                                        int status) {
    sim::Transcript::Entry entry;
    entry.request = r;
    // After a failed read the buffer holds no answer, so only its length is kept; a write keeps
    // its payload whatever the status.
    if (!r.isIn() || status == usbstatus::kSuccess) {
        entry.data.assign(data.begin(), data.end());
    }
    entry.length = data.size();
    entry.status = status;
    return sim::Transcript::describe(entry);
}

void RequestTranscript::record(const ControlRequest& r, std::span<const std::uint8_t> data,
                               int status) {
    const std::string line = describe(r, data, status);
    // Formatting is done before the lock, which covers the write and flush so that lines from
    // different threads do not mix.
    std::lock_guard lock(mutex_);
    file_ << line << '\n';
    file_.flush();
}

std::vector<std::string> RequestTranscript::readFile(const std::string& path, std::size_t from) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    std::string line;
    for (std::size_t i = 0; std::getline(in, line); ++i) {
        if (i >= from) {
            lines.push_back(line);
        }
    }
    return lines;
}

} // namespace kelvarion::emu
