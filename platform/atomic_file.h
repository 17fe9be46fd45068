#pragma once

// The one way the program writes a file, in plain C++ (no Qt) so the encoder's JPEG writer can
// use it as well as the pages.

#include <cstddef>
#include <initializer_list>
#include <string>

// What the path being written names.
enum class FileRole {
    // A working file in the program's own folder (pa.dat, qr.jpg, ph.bmp, cs.bmp): only a plain
    // file is replaced. A symbolic link, FIFO, device or folder in its place is neither followed
    // nor opened, and the write fails with ELOOP (link) or EEXIST (anything else).
    WorkingFile,
    // A file the user named (Save As, batch files, the command line's output, the history
    // export). A symbolic link is followed to the file it names, which is then replaced in its
    // own folder, as editors do, but only where the kernel's protected-symlinks rule would
    // follow it too: a link in a sticky, world-writable folder (/tmp) is followed only when it
    // belongs to the user or to the folder's owner; any other fails with EACCES, so another
    // user's planted link never redirects a save. The rule holds for a link anywhere in the
    // path, a folder on the way as well as the file itself. A link that names no file fails with
    // ENOLINK rather than creating a
    // file wherever it points. A file the user may not write (no write bit for anyone, or no
    // write permission for this user) is refused with EPERM, not renamed over. A FIFO, device
    // or folder there fails with EEXIST.
    UserFile,
};

struct ByteRange {
    const void* data;
    std::size_t size;
};

// Replaces the file at path with the parts, one after the other, or leaves it exactly as it
// was: the bytes go to a temporary file in the same folder, which is flushed to the disk and
// renamed over the target only once every byte is written; the folder is then flushed too, so
// that the new name survives a power cut. The temporary file has a short name of its own
// (".qrtool-" and six characters), so a target name up to the folder's limit can be written. A
// short write (full disk, quota) is a failure.
//
// The replacement is a new file. It keeps the permission bits of the file it replaces and, as
// far as this user may, its owner and group: the superuser keeps both; anyone else becomes the
// owner of the new file and keeps the old group where they belong to it. Access control lists
// and other extended attributes of the old file are not carried over: the new file has only its
// permission bits (and the folder's default list, if it has one). Other hard links to the old
// file keep the old bytes: they name the old file, which is never written into. A new file gets
// 0666 less the umask.
//
// Returns 0 on success, otherwise the errno value that stopped the write (never 0). Only a
// failure to flush the folder comes after the rename: the file then already holds the new bytes.
[[nodiscard]] int WriteFileAtomically(const std::string& path,
                                      std::initializer_list<ByteRange> parts, FileRole role);

// WriteFileAtomically part by part, for output too long to hold in memory at once (an export):
// the same rule, the same temporary file, the same flushes. Nothing replaces the target before
// Commit succeeds; an abandoned or failed writer (or one destroyed before Commit) removes its
// temporary file and leaves the target as it was. Each call returns 0 or the errno value that
// stopped the write; after a failure every later call returns the same value.
class AtomicFileWriter {
public:
    AtomicFileWriter() = default;
    ~AtomicFileWriter();
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

    // Checks path under role's rule and creates the temporary file beside the file it names.
    [[nodiscard]] int Open(const std::string& path, FileRole role);
    [[nodiscard]] int Append(const void* data, std::size_t size);
    // Flushes the bytes, renames them over the target and flushes the folder.
    [[nodiscard]] int Commit();
    // Drops what was written; the target stays as it was.
    void Abandon();

    // The file being written: path with its links followed (see ResolveUserFile).
    const std::string& target() const { return target_; }

private:
    int fd_ = -1;
    int error_ = 0;
    std::string target_;
    std::string temporary_;
};

// The file a write of path as a UserFile would replace or create, links followed under the
// rule above: 0 and real set to an absolute path without links, ".", ".." or doubled
// separators, or the errno value the write would fail with (ENOENT or ENOTDIR when a folder on
// the way is missing or is no folder). Callers that ask before replacing name this file, which
// differs from path when the path holds a link.
int ResolveUserFile(const std::string& path, std::string& real);

// Reads a working file whole, up to maxBytes + 1 bytes (so a longer file shows as longer). The
// file is opened without following a symbolic link and without waiting on a FIFO; anything but
// a plain file fails with ELOOP or EEXIST. Returns 0 and fills bytes, or the errno value.
int ReadWorkingFile(const std::string& path, std::size_t maxBytes, std::string& bytes);

#ifdef QT_CORE_LIB
#include <QByteArray>
#include <QFile>
#include <QString>

// The same for Qt callers with one block of bytes: 0, or the errno value.
[[nodiscard]] inline int WriteFileAtomically(const QString& path, const QByteArray& bytes,
                                             FileRole role = FileRole::WorkingFile)
{
    return WriteFileAtomically(QFile::encodeName(path).toStdString(),
                               {{bytes.constData(), std::size_t(bytes.size())}}, role);
}

// ResolveUserFile for Qt callers: the file that would be written, or an empty string with
// error set.
inline QString ResolveUserFile(const QString& path, int& error)
{
    std::string real;
    error = ResolveUserFile(QFile::encodeName(path).toStdString(), real);
    return error == 0 ? QFile::decodeName(QByteArray::fromStdString(real)) : QString();
}
#endif
