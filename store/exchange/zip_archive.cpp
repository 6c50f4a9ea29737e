/*
 * Reads a zip archive into memory and writes one through libzip. Both ways start at `opened`,
 * which gives an owning handle that discards the archive on any early return. `read` goes over the
 * entries twice: first adding up their declared sizes against the limit, then unpacking them.
 * `write` only registers its files at first; libzip compresses and stores them when the archive is
 * closed.
 */
#include "store/exchange/zip_archive.h"

#include <QCoreApplication>
#include <QFile>

#include <zip.h>

#include <memory>

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("ZipArchive", text);
}

QString error_of(zip_t *archive)
{
    return QString::fromUtf8(zip_strerror(archive));
}

struct Closer {
    // Discarding closes without writing, so a `write` that fails midway drops its changes.
    void operator()(zip_t *archive) const { zip_discard(archive); }
};
using Archive = std::unique_ptr<zip_t, Closer>;

Archive opened(const QString &path, int flags, QString *error)
{
    int code = 0;
    Archive archive(zip_open(QFile::encodeName(path).constData(), flags, &code));
    if (!archive) {
        // A failed `zip_open` leaves no archive to ask for a message, only a code; the text made
        // from it belongs to `reason` and is copied before `zip_error_fini` frees it.
        zip_error_t reason;
        zip_error_init_with_code(&reason, code);
        *error = QString::fromUtf8(zip_error_strerror(&reason));
        zip_error_fini(&reason);
    }
    return archive;
}

} // namespace

std::optional<std::map<QString, QByteArray>> ZipArchive::read(const QString &path, qint64 largest,
                                                              QString *error)
{
    // ZIP_CHECKCONS has libzip check the archive's structure more strictly and refuse to open it
    // when its records disagree.
    Archive archive = opened(path, ZIP_RDONLY | ZIP_CHECKCONS, error);
    if (!archive)
        return std::nullopt;
    const zip_int64_t count = zip_get_num_entries(archive.get(), 0);
    if (count > most_files) {
        *error = tr("it holds more than %1 files").arg(most_files);
        return std::nullopt;
    }
    qint64 total = 0;
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t stat;
        if (zip_stat_index(archive.get(), zip_uint64_t(i), 0, &stat) != 0) {
            *error = error_of(archive.get());
            return std::nullopt;
        }
        total += qint64(stat.size);
        // The second test compares unsigned: a size too large for qint64 would turn negative in
        // `total` and slip under the limit.
        if (total > largest || stat.size > zip_uint64_t(largest)) {
            *error = tr("it unpacks to more than %1 MB").arg(largest / (1024 * 1024));
            return std::nullopt;
        }
    }
    std::map<QString, QByteArray> files;
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t stat;
        zip_stat_index(archive.get(), zip_uint64_t(i), 0, &stat);
        const QString name = QString::fromUtf8(stat.name);
        if (name.endsWith(u'/'))
            continue; // a folder
        zip_file_t *file = zip_fopen_index(archive.get(), zip_uint64_t(i), 0);
        if (!file) {
            *error = error_of(archive.get());
            return std::nullopt;
        }
        // The bytes start uninitialized, so the content may be used only when the read below
        // filled all of it.
        QByteArray content(qsizetype(stat.size), Qt::Uninitialized);
        const zip_int64_t read = zip_fread(file, content.data(), stat.size);
        zip_fclose(file);
        // Catches a short read and the -1 of a failed one alike.
        if (read != zip_int64_t(stat.size)) {
            *error = tr("a file in it is damaged");
            return std::nullopt;
        }
        // `emplace` keeps the first of two entries with the same name.
        files.emplace(name, std::move(content));
    }
    return files;
}

bool ZipArchive::write(const QString &path,
                       const std::vector<std::pair<QString, QByteArray>> &files, QString *error)
{
    // libzip writes beside the file and renames it into place when it closes: a reader never
    // sees half an archive.
    Archive archive = opened(path, ZIP_CREATE | ZIP_TRUNCATE, error);
    if (!archive)
        return false;
    for (const auto &[name, content] : files) {
        // The final 0 leaves the buffer owned by the caller and libzip does not copy it, so
        // `files` must stay unchanged until `zip_close` has read it.
        zip_source_t *source =
            zip_source_buffer(archive.get(), content.constData(), zip_uint64_t(content.size()), 0);
        // The archive takes over the source when adding succeeds. A name given twice replaces the
        // earlier entry.
        const zip_int64_t index = source ? zip_file_add(archive.get(), name.toUtf8().constData(),
                                                        source, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE)
                                         : -1;
        if (index < 0) {
            // The source is still ours after a failed add; freeing a null one does nothing.
            zip_source_free(source);
            *error = error_of(archive.get());
            return false;
        }
        // The fastest deflate: text of days packs well at any level.
        zip_set_file_compression(archive.get(), zip_uint64_t(index), ZIP_CM_DEFLATE, 1);
    }
    // Reading the buffers, compressing and writing happen here, so errors such as a full disk show
    // up now. A failed close leaves the archive open for `Closer` to discard.
    if (zip_close(archive.get()) != 0) {
        *error = error_of(archive.get());
        return false;
    }
    // `zip_close` has freed the handle; without the release `Closer` would free it a second time.
    archive.release(); // closed
    return true;
}
