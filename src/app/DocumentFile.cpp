// SPDX-License-Identifier: MIT
#include "app/DocumentFile.h"

#include "config/ConfigDocument.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

// Owns one read-only descriptor and closes it on scope exit. O_NONBLOCK keeps the open itself from
// waiting on a FIFO with no writer, which the S_ISREG check then rejects. O_CLOEXEC keeps the
// descriptor out of child processes. A failed open leaves -1.
class OpenFile {
public:
    explicit OpenFile(const wxString& path) : descriptor(open(path.fn_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)) {}
    ~OpenFile()
    {
        if (descriptor >= 0)
            close(descriptor);
    }
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;

    int descriptor;
};

// Reads errno as it is at the call, so it must come straight after the call that failed.
wxString SystemError()
{
    return wxString::FromUTF8(std::strerror(errno));
}

}  // namespace

bool ReadDocumentFile(const wxString& path, std::string& bytes, wxString& error)
{
    const OpenFile file(path);
    struct stat status {};
    // fstat on the open descriptor, not stat on the path, so the type and size checked belong to
    // the very file that is then read.
    if (file.descriptor < 0 || fstat(file.descriptor, &status) != 0) {
        error = SystemError();
        return false;
    }
    if (S_ISDIR(status.st_mode)) {
        error = "it is a directory";
        return false;
    }
    if (!S_ISREG(status.st_mode)) {
        error = "it is not a regular file";
        return false;
    }
    // A size equal to kMaxDocumentBytes is accepted; one byte more fails.
    if (static_cast<unsigned long long>(status.st_size) > kMaxDocumentBytes) {
        error = wxString::Format("it is larger than %zu bytes", kMaxDocumentBytes);
        return false;
    }
    bytes.resize(static_cast<size_t>(status.st_size));
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t got = read(file.descriptor, bytes.data() + done, bytes.size() - done);
        // A read interrupted by a signal is simply retried.
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            error = SystemError();
            return false;
        }
        // End of file before the size fstat gave: the loop stops and the shorter content is kept.
        // A file that grew is read only up to its earlier size.
        if (got == 0)
            break;
        done += static_cast<size_t>(got);
    }
    // A file that shrank while it was read is what was there.
    bytes.resize(done);
    return true;
}
