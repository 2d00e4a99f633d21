#pragma once

#include <QByteArray>
#include <cstdio>

namespace varnet {

// Standard output for the command line: buffered, and a reader that has gone away (a closed
// pipe, as in `varnet list | head -1`) ends the output quietly instead of killing the process.
class Output {
public:
    // Thrown when the reader has closed its end; the command then ends quietly with success.
    struct Closed {};

    explicit Output(int fd = 1);
    ~Output();
    Output(const Output&) = delete;
    Output& operator=(const Output&) = delete;

    // Throws Closed when the reader is gone, varnet::Error on any other write failure.
    void write(const QByteArray& bytes);
    void flush();

private:
    int m_fd;
    QByteArray m_buffer;
};

} // namespace varnet
