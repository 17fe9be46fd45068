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
    // A file the user named (Save As, batch files, the command line's output). A symbolic link
    // is followed to the file it names, which is then replaced in its own folder, as editors
    // do, but only where the kernel's protected-symlinks rule would follow it too: a link in a
    // sticky, world-writable folder (/tmp) is followed only when it belongs to the user or to
    // the folder's owner; any other fails with EACCES, so another user's planted link never
    // redirects a save. A link that names no file fails with ENOLINK rather than creating a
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
// renamed over the target only once every byte is written. The temporary file has a short name
// of its own (".qrtool-" and six characters), so a target name up to the folder's limit can be
// written. A short write (full disk, quota) is
// a failure. An existing file keeps its permission bits; a new one gets 0666 less the umask.
// Returns 0 on success, otherwise the errno value that stopped the write (never 0).
int WriteFileAtomically(const std::string& path, std::initializer_list<ByteRange> parts,
                        FileRole role);

// The file a write of path as a UserFile would replace or create, links followed under the
// rule above: 0 and real set, or the errno value the write would fail with. Callers that ask
// before replacing name this file, which differs from path when path is a link.
int ResolveUserFile(const std::string& path, std::string& real);

// Reads a working file whole, up to maxBytes + 1 bytes (so a longer file shows as longer). The
// file is opened without following a symbolic link and without waiting on a FIFO; anything but
// a plain file fails with ELOOP or EEXIST. Returns 0 and fills bytes, or the errno value.
int ReadWorkingFile(const std::string& path, std::size_t maxBytes, std::string& bytes);

#ifdef QT_CORE_LIB
#include <QByteArray>
#include <QFile>
#include <QString>

// The same for Qt callers with one block of bytes: true when the file now holds them.
inline bool WriteFileAtomically(const QString& path, const QByteArray& bytes,
                                FileRole role = FileRole::WorkingFile)
{
    return WriteFileAtomically(QFile::encodeName(path).toStdString(),
                               {{bytes.constData(), std::size_t(bytes.size())}}, role) == 0;
}

// The same, giving the errno value (0 on success).
inline int WriteFileAtomicallyOrError(const QString& path, const QByteArray& bytes, FileRole role)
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
