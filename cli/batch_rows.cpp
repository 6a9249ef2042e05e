/*
 * Holds the helpers every batch runner shares. These format numbers and bad rows into string
 * buffers, empty those buffers into streams so they are reused, and keep the running counts with
 * the progress line. They also give the exit status and open the input that --batch names.
 */
#include "batch_rows.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <sstream>

#include "batch.h"
#include "csv.h"
#include "fd_source.h"
#include "stream_source.h"

namespace kelvara::cli {

void AppendWhole(std::string& out, std::int64_t v) {
    // 24 characters hold any 64-bit integer in decimal, sign included, so to_chars cannot run out
    // of room.
    std::array<char, 24> buffer;  // written by to_chars before it is read
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), v);
    out.append(buffer.data(), result.ptr);
}

void AppendBadRow(std::string& out, std::string& errors, std::uint64_t lineNumber,
                  std::string_view id, std::size_t emptyColumns, std::string_view error,
                  bool progress) {
    AppendWhole(out, static_cast<std::int64_t>(lineNumber));
    out += ',';
    AppendCsvField(out, id);
    out.append(emptyColumns, ',');
    out += ',';
    AppendCsvField(out, error);
    out += '\n';
    if (progress) {
        errors += kBatchClearLine;
    }
    errors += "kelvara-report: line ";
    AppendWhole(errors, static_cast<std::int64_t>(lineNumber));
    errors += ": ";
    errors += error;
    errors += '\n';
}

void WriteOut(std::ostream& stream, std::string& text) {
    stream.write(text.data(), static_cast<std::streamsize>(text.size()));
    text.clear();
}

void BatchEnd::Counted(std::uint64_t rows, std::uint64_t bad) {
    const std::uint64_t before = rows_;
    rows_ += rows;
    bad_ += bad;
    // Prints once per multiple crossed; adding a whole chunk's rows at once can jump past several
    // multiples and still prints only once.
    if (progress_ && before / kBatchProgressEvery != rows_ / kBatchProgressEvery) {
        err_ << "\rkelvara-report: " << rows_ << " rows" << std::flush;
    }
}

int BatchEnd::Finish(std::string_view inputName, int readError) {
    out_.flush();
    if (readError != 0) {
        if (progress_) {
            err_ << kBatchClearLine;
        }
        err_ << "kelvara-report: cannot read " << inputName << ": " << std::strerror(readError)
             << '\n';
    }
    if (progress_) {
        err_ << kBatchClearLine << "kelvara-report: " << rows_ << " rows, " << bad_ << " bad\n";
    }
    err_.flush();
    // A failed read outranks bad rows.
    return readError != 0 ? 4 : (bad_ > 0 ? 3 : 0);
}

int RunOnBatchInput(std::string_view file, std::istream* standardInput, std::ostream& err,
                    const std::function<int(ByteSource&, std::string_view name)>& run) {
    if (file == "-") {
        std::istringstream none;
        // A null standard input is read as an empty stream, so only the header is written.
        StreamSource source(standardInput != nullptr ? *standardInput : none);
        return run(source, kStandardInputName);
    }
    const std::string path(file);
    // O_CLOEXEC keeps the descriptor out of any child processes.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        err << "kelvara-report: cannot read " << path << ": " << std::strerror(errno) << '\n';
        return 4;
    }
    FdSource source(fd);
    const int status = run(source, path);
    ::close(fd);
    return status;
}

}  // namespace kelvara::cli
