// The shelf's formats module (lib/orbly/orbly-shelf-formats.so): zip and unzip on
// libarchive, PDF documents on poppler, HEIC pictures on libheif and media probes on
// libavformat, which the app opens when a shelf item first needs one of them.
#include "app/shelf/shelf_formats.h"
#include "kit/foundation/text.h"
#include "platform/modules/module_export.h"

#include <QFile>

extern "C" {
#include <libavformat/avformat.h>
}
#include <archive.h>
#include <archive_entry.h>
#include <libheif/heif.h>
#include <poppler-qt6.h>

#include <fcntl.h>
#include <locale.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cerrno>
#include <memory>
#include <vector>

namespace orbly {

namespace {

namespace fs = std::filesystem;

// Callers pass errno, or the value of an error_code, straight after the failing call, before
// another call can change it.
ShelfConversionError fileError(const char* call, const fs::path& path, int errnum) {
    return ShelfConversionError::fromFile(FileError{call, errnum, path.string()});
}

// 1 << 20 is 1,048,576 bytes: the most one read of file or entry data takes in, and so the most
// handled between two looks at `cancelled`.
constexpr size_t kChunk = 1 << 20;

// archive_free serves readers and writers alike, so one pointer type owns each archive handle here
// and also closes one that an early return leaves open.
struct ArchiveDeleter {
    void operator()(archive* a) const {
        if (a) {
            archive_free(a);
        }
    }
};
using ArchivePtr = std::unique_ptr<archive, ArchiveDeleter>;

struct EntryDeleter {
    void operator()(archive_entry* e) const { archive_entry_free(e); }
};

// The calling thread's locale for one scope. libarchive takes the character set of names
// from it: the zip writer marks a name that is not ASCII as UTF-8 whenever the locale's
// set is UTF-8, whatever its bytes, and the reader turns names marked UTF-8 into the
// locale's set. So a name that is valid UTF-8 is written under C.UTF-8 (marked), any other
// under C (its bytes as they are, unmarked), and archives are read under C.UTF-8.
class ThreadLocale {
public:
    // Both locales are made once and kept for the process's life, since several threads may be
    // using them. When newlocale failed, the thread keeps the locale it had and `previous_` stays
    // null, so the destructor has nothing to restore. A thread that never set its own gets
    // LC_GLOBAL_LOCALE back from uselocale, which is not null and is restored like another.
    explicit ThreadLocale(bool utf8) {
        static const locale_t utf8Locale = ::newlocale(LC_ALL_MASK, "C.UTF-8", locale_t(nullptr));
        static const locale_t plainLocale = ::newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
        if (const locale_t wanted = utf8 ? utf8Locale : plainLocale) {
            previous_ = ::uselocale(wanted);
        }
    }
    ~ThreadLocale() {
        if (previous_) {
            ::uselocale(previous_);
        }
    }
    // A copy would put the old locale back a second time, perhaps in the middle of another scope.
    ThreadLocale(const ThreadLocale&) = delete;
    ThreadLocale& operator=(const ThreadLocale&) = delete;

private:
    locale_t previous_ = nullptr;
};

// Writes one file system entry (and what a folder holds) under `name` in the archive.
ShelfConversionExpected<void> addEntry(archive* out, const fs::path& path, const std::string& name,
                                       const std::function<bool()>& cancelled) {
    if (cancelled()) {
        return std::unexpected(ShelfConversionError::cancelled());
    }
    struct stat info {};
    // lstat rather than stat: a symbolic link is stored as a link and never followed, so a link
    // that points at its own parent folder cannot make the recursion endless.
    if (::lstat(path.c_str(), &info) != 0) {
        return std::unexpected(fileError("lstat", path, errno));
    }
    std::unique_ptr<archive_entry, EntryDeleter> entry(archive_entry_new());
    archive_entry_copy_stat(entry.get(), &info);
    // archive_entry_copy_stat has just filled in the file's owner and group, so these come after
    // it; the archive then names no local account.
    archive_entry_set_uid(entry.get(), 0);
    archive_entry_set_gid(entry.get(), 0);
    archive_entry_set_uname(entry.get(), nullptr);
    archive_entry_set_gname(entry.get(), nullptr);
    if (S_ISDIR(info.st_mode)) {
        // A zip entry is a folder by the slash at the end of its name. Its size is set to 0
        // because lstat gave the size of the directory itself, which is not data that follows the
        // header.
        archive_entry_set_pathname(entry.get(), (name + "/").c_str());
        archive_entry_set_size(entry.get(), 0);
    } else {
        archive_entry_set_pathname(entry.get(), name.c_str());
    }
    int fd = -1;
    if (S_ISLNK(info.st_mode)) {
        // For a link, st_size is the length of its target: "a/b" gives 3, so the buffer holds 4
        // bytes. readlink adds no terminator, and the string is cut to the length it returns.
        std::string target(static_cast<size_t>(info.st_size) + 1, '\0');
        const ssize_t length = ::readlink(path.c_str(), target.data(), target.size());
        if (length < 0) {
            return std::unexpected(fileError("readlink", path, errno));
        }
        target.resize(static_cast<size_t>(length));
        archive_entry_set_symlink(entry.get(), target.c_str());
        archive_entry_set_size(entry.get(), 0);
    } else if (S_ISREG(info.st_mode)) {
        // Opened before the header is written, so a file that cannot be read fails before its
        // entry has begun.
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            return std::unexpected(fileError("open", path, errno));
        }
    } else if (!S_ISDIR(info.st_mode)) {
        // Sockets, pipes and devices have no contents to store; one of them ends the whole archive
        // with an error instead of being left out unnoticed.
        return std::unexpected(fileError("archive", path, ENOTSUP));
    }
    // Closes the file on each way out of the function, cancelling and write errors included; for
    // folders and links `fd` is -1 and nothing is closed.
    struct Closer {
        int fd;
        ~Closer() {
            if (fd >= 0) {
                ::close(fd);
            }
        }
    } closer{fd};
    {
        // The character set is chosen for each name: "é" as the bytes C3 A9 is valid UTF-8 and
        // goes under C.UTF-8, while a lone E9 is not and goes under C. The scope ends with the
        // header, so reading the file and the recursion run under the thread's former locale.
        const char* entryName = archive_entry_pathname(entry.get());
        const ThreadLocale names(text::isValidUtf8(entryName ? entryName : ""));
        if (archive_write_header(out, entry.get()) != ARCHIVE_OK) {
            return std::unexpected(ShelfConversionError::failed());
        }
    }
    if (fd >= 0) {
        std::vector<char> buffer(kChunk);
        for (;;) {
            if (cancelled()) {
                return std::unexpected(ShelfConversionError::cancelled());
            }
            const ssize_t got = ::read(fd, buffer.data(), buffer.size());
            // A signal came before any byte was read; the loop starts over and so looks at
            // `cancelled` again first.
            if (got < 0 && errno == EINTR) {
                continue;
            }
            if (got < 0) {
                return std::unexpected(fileError("read", path, errno));
            }
            if (got == 0) {
                break;
            }
            // A count below `got` is a failure just as a negative one is, because the entry would
            // lack bytes.
            if (archive_write_data(out, buffer.data(), static_cast<size_t>(got)) != got) {
                return std::unexpected(ShelfConversionError::failed());
            }
        }
    }
    if (S_ISDIR(info.st_mode)) {
        // The children are gathered first, and the iterator is gone before the recursion starts,
        // so a deep tree does not keep one directory open for each level.
        std::vector<fs::path> children;
        std::error_code error;
        for (fs::directory_iterator it(path, error), end; !error && it != end; it.increment(error)) {
            children.push_back(it->path());
        }
        // An error from opening the folder or from a later step ends the loop and is reported
        // here, so a partly read folder is never archived as if it were whole.
        if (error) {
            return std::unexpected(fileError("opendir", path, error.value()));
        }
        // The file system lists names in no set order; sorting makes the order of entries
        // repeatable.
        std::sort(children.begin(), children.end());
        for (const fs::path& child : children) {
            // Names grow from the root's: "Trip" is written as "Trip/", then its child as
            // "Trip/a.jpg". The first failure below comes straight back up.
            if (auto added = addEntry(out, child, name + "/" + child.filename().string(), cancelled); !added) {
                return added;
            }
        }
    }
    return {};
}

// The archive of (path, name at the root) pairs, written at `temporary`.
ShelfConversionExpected<void> writeZip(const std::vector<std::pair<fs::path, std::string>>& roots,
                                           const fs::path& temporary, const std::function<bool()>& cancelled) {
    ArchivePtr out(archive_write_new());
    if (!out || archive_write_set_format_zip(out.get()) != ARCHIVE_OK) {
        return std::unexpected(ShelfConversionError::failed());
    }
    // Created 0600 by us, so nothing else can hold the name in between.
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        return std::unexpected(fileError("open", temporary, errno));
    }
    // libarchive does not close a descriptor handed to it this way, so this function closes it,
    // here and at the end.
    if (archive_write_open_fd(out.get(), fd) != ARCHIVE_OK) {
        ::close(fd);
        return std::unexpected(ShelfConversionError::failed());
    }
    ShelfConversionExpected<void> result;
    for (const auto& [path, name] : roots) {
        if (result = addEntry(out.get(), path, name, cancelled); !result) {
            break;
        }
    }
    // Closing writes the zip's central directory, so it has to come before fsync, and both before
    // the descriptor is closed. It runs after a failed entry too, which leaves archive_free
    // nothing to write to a descriptor that is already closed.
    const bool closed = archive_write_close(out.get()) == ARCHIVE_OK;
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    // An error from an entry is kept, as it says more; a failed close or fsync matters only when
    // the entries went well. On any error the partial file stays at `temporary`.
    if (result && (!closed || !synced)) {
        result = std::unexpected(ShelfConversionError::failed());
    }
    return result;
}

// An entry name that stays inside the extraction folder: relative, without "..".
bool isContained(const char* name) {
    if (!name || !*name || name[0] == '/') {
        return false;
    }
    // Compared part by part, not as text: "a/../b" is refused, while "a..b" is an ordinary name.
    const fs::path path(name);
    return std::none_of(path.begin(), path.end(), [](const fs::path& part) { return part == ".."; });
}

ShelfConversionExpected<void> extractZip(const QString& archivePath, const fs::path& staging,
                                         const std::function<bool()>& cancelled, std::int64_t limit) {
    // Declared before the archives, so it is destroyed after them and covers each name conversion
    // from the first header to the last close.
    const ThreadLocale names(true);
    ArchivePtr in(archive_read_new());
    ArchivePtr out(archive_write_disk_new());
    if (!in || !out) {
        return std::unexpected(ShelfConversionError::failed());
    }
    // Only the zip reader is enabled, so other kinds of archive fail instead of being unpacked.
    archive_read_support_format_zip(in.get());
    // ARCHIVE_EXTRACT_SECURE_NOABSOLUTEPATHS has to stay out of these options: the names are made
    // absolute below, and it would refuse each of them. Modification times are restored; without
    // ARCHIVE_EXTRACT_PERM the process's umask still applies to the permissions.
    archive_write_disk_set_options(out.get(), ARCHIVE_EXTRACT_TIME | ARCHIVE_EXTRACT_SECURE_NODOTDOT |
                                                  ARCHIVE_EXTRACT_SECURE_SYMLINKS);
    const QByteArray local = archivePath.toLocal8Bit();
    if (archive_read_open_filename(in.get(), local.constData(), kChunk) != ARCHIVE_OK) {
        return std::unexpected(ShelfConversionError::failed());
    }
    // Names are joined to the staging folder's real path, so the symbolic-link check sees
    // no link of ours on the way.
    std::error_code error;
    const fs::path root = fs::canonical(staging, error);
    if (error) {
        return std::unexpected(fileError("realpath", staging, error.value()));
    }
    // Every byte written counts, whatever the entries claim, so a bomb stops at the limit.
    std::int64_t written = 0;
    for (;;) {
        if (cancelled()) {
            return std::unexpected(ShelfConversionError::cancelled());
        }
        archive_entry* entry = nullptr;
        const int status = archive_read_next_header(in.get(), &entry);
        if (status == ARCHIVE_EOF) {
            break;
        }
        // A warning (a name not in the set it claims) still gives a usable entry.
        if (status != ARCHIVE_OK && status != ARCHIVE_WARN) {
            return std::unexpected(ShelfConversionError::failed());
        }
        // A claimed size ends the work early, before anything of the entry is created: with a
        // limit of 100 and 70 written, a claim of 40 is over the 30 that remain.
        if (archive_entry_size_is_set(entry) && archive_entry_size(entry) > limit - written) {
            return std::unexpected(ShelfConversionError::tooLarge(limit));
        }
        const char* name = archive_entry_pathname(entry);
        // The check needs the name as the archive gives it; once joined to the root it is absolute
        // and would fail.
        if (!isContained(name)) {
            return std::unexpected(ShelfConversionError::failed());
        }
        archive_entry_set_pathname(entry, (root / name).c_str());
        // A hard link's target is a name within the archive as well, so it gets the same check and
        // the same root; left relative, it would be looked up from the process's working
        // directory.
        if (const char* link = archive_entry_hardlink(entry)) {
            if (!isContained(link)) {
                return std::unexpected(ShelfConversionError::failed());
            }
            archive_entry_set_hardlink(entry, (root / link).c_str());
        }
        // Permissions without set-id or sticky bits; owners are never restored.
        archive_entry_set_perm(entry, archive_entry_perm(entry) & 0777);
        if (archive_write_header(out.get(), entry) != ARCHIVE_OK) {
            return std::unexpected(ShelfConversionError::failed());
        }
        // Folders, links and empty files claim 0 and have nothing to read. A zip written as a
        // stream may give no size in the header, so such an entry is read until its data ends.
        if (archive_entry_size(entry) > 0 || !archive_entry_size_is_set(entry)) {
            std::vector<char> buffer(kChunk);
            for (;;) {
                if (cancelled()) {
                    return std::unexpected(ShelfConversionError::cancelled());
                }
                const la_ssize_t got = archive_read_data(in.get(), buffer.data(), buffer.size());
                if (got < 0) {
                    return std::unexpected(ShelfConversionError::failed());
                }
                if (got == 0) {
                    break;
                }
                // Compared with what is left instead of adding first, so the sum cannot overflow;
                // a total of exactly `limit` bytes still passes. The test comes before the write,
                // so the excess never reaches the disk.
                if (got > limit - written) {
                    return std::unexpected(ShelfConversionError::tooLarge(limit));
                }
                written += got;
                if (archive_write_data(out.get(), buffer.data(), static_cast<size_t>(got)) != got) {
                    return std::unexpected(ShelfConversionError::failed());
                }
            }
        }
        if (archive_write_finish_entry(out.get()) != ARCHIVE_OK) {
            return std::unexpected(ShelfConversionError::failed());
        }
    }
    // libarchive puts off some folder times and permissions until the close, so a failure here
    // still means an incomplete result.
    if (archive_write_close(out.get()) != ARCHIVE_OK) {
        return std::unexpected(ShelfConversionError::failed());
    }
    return {};
}

std::optional<ShelfMediaExport::MediaSource> probeMedia(const QString& path) {
    AVFormatContext* context = nullptr;
    const QByteArray name = QFile::encodeName(path);
    // On failure avformat_open_input frees the context itself, which is why the owner is made only
    // afterwards.
    if (avformat_open_input(&context, name.constData(), nullptr, nullptr) < 0) {
        return std::nullopt;
    }
    // avformat_close_input takes the address of the pointer, so the owner holds the address of the
    // local `context`, which is declared earlier and therefore outlives it.
    std::unique_ptr<AVFormatContext*, void (*)(AVFormatContext**)> owner(&context, avformat_close_input);
    if (avformat_find_stream_info(context, nullptr) < 0) {
        return std::nullopt;
    }
    ShelfMediaExport::MediaSource source;
    // libavformat counts in units of 1/AV_TIME_BASE second: 2,500,000 becomes 2.5. An unknown
    // duration is a negative number, so the field keeps its default.
    if (context->duration > 0) {
        source.durationSeconds = static_cast<double>(context->duration) / AV_TIME_BASE;
    }
    for (unsigned i = 0; i < context->nb_streams; ++i) {
        const AVCodecParameters* parameters = context->streams[i]->codecpar;
        // The first audio stream alone describes the sound; later ones, such as other languages,
        // are not looked at.
        if (parameters->codec_type == AVMEDIA_TYPE_AUDIO) {
            source.hasAudio = true;
            source.sampleRate = std::max(0, parameters->sample_rate);
            source.channels = parameters->ch_layout.nb_channels;
            break;
        }
    }
    return source;
}

// Qt 6.4 on Debian has no HEIF plugin: files that libheif claims go to libheif.
bool isHeif(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return false;
    }
    const QByteArray head = file.read(64);
    // Files shorter than 12 bytes are refused before libheif is asked. Its answers "maybe" and
    // "yes, but unsupported" count as no, so a true result means it can be expected to decode the
    // file.
    return head.size() >= 12 &&
           heif_check_filetype(reinterpret_cast<const uint8_t*>(head.constData()), static_cast<int>(head.size())) ==
               heif_filetype_yes_supported;
}

// Declared first in both functions that use it, so the context is freed after the handles, images
// and encoders taken from it.
struct HeifContext {
    heif_context* context = heif_context_alloc();
    ~HeifContext() { heif_context_free(context); }
};

QImage readHeif(const QString& path) {
    HeifContext heif;
    const QByteArray name = QFile::encodeName(path);
    if (heif_context_read_from_file(heif.context, name.constData(), nullptr).code != heif_error_Ok) {
        return {};
    }
    heif_image_handle* handle = nullptr;
    if (heif_context_get_primary_image_handle(heif.context, &handle).code != heif_error_Ok) {
        return {};
    }
    std::unique_ptr<heif_image_handle, decltype(&heif_image_handle_release)> handleOwner(handle,
                                                                                        heif_image_handle_release);
    heif_image* image = nullptr;
    // Decoding applies the file's rotation and mirroring.
    if (heif_decode_image(handle, &image, heif_colorspace_RGB, heif_chroma_interleaved_RGBA, nullptr).code !=
        heif_error_Ok) {
        return {};
    }
    std::unique_ptr<heif_image, decltype(&heif_image_release)> imageOwner(image, heif_image_release);
    // Taken from the decoded image, so after a quarter turn these are already the upright width
    // and height.
    const int width = heif_image_get_width(image, heif_channel_interleaved);
    const int height = heif_image_get_height(image, heif_channel_interleaved);
    int stride = 0;
    const uint8_t* plane = heif_image_get_plane_readonly(image, heif_channel_interleaved, &stride);
    if (!plane || width <= 0 || height <= 0) {
        return {};
    }
    // Format_RGBA8888 has the same byte order as libheif's interleaved RGBA, so whole rows are
    // copied without touching single pixels.
    QImage result(width, height, QImage::Format_RGBA8888);
    // Row by row because the two strides may differ: a row 10 pixels wide has 40 bytes, whatever
    // padding follows it. The copy also lets the result outlive the libheif image.
    for (int y = 0; y < height; ++y) {
        std::copy_n(plane + static_cast<std::ptrdiff_t>(y) * stride, static_cast<size_t>(width) * 4,
                    result.scanLine(y));
    }
    return result;
}

bool writeHeif(const QImage& source, const fs::path& path, std::optional<double> quality) {
    const QImage rgba = source.convertToFormat(QImage::Format_RGBA8888);
    HeifContext heif;
    heif_encoder* encoder = nullptr;
    if (heif_context_get_encoder_for_format(heif.context, heif_compression_HEVC, &encoder).code != heif_error_Ok) {
        return false;
    }
    std::unique_ptr<heif_encoder, decltype(&heif_encoder_release)> encoderOwner(encoder, heif_encoder_release);
    if (quality) {
        // From 0–1 to libheif's 0–100, rounded because 0.29 * 100 is slightly under 29 as a double
        // and a plain cast would give 28.
        heif_encoder_set_lossy_quality(encoder, static_cast<int>(std::lround(*quality * 100)));
    }
    heif_image* image = nullptr;
    if (heif_image_create(rgba.width(), rgba.height(), heif_colorspace_RGB, heif_chroma_interleaved_RGBA, &image)
            .code != heif_error_Ok) {
        return false;
    }
    std::unique_ptr<heif_image, decltype(&heif_image_release)> imageOwner(image, heif_image_release);
    // 8 bits for each channel, as in the RGBA source. The image has no pixel memory until this
    // call, so it comes before the plane is fetched.
    if (heif_image_add_plane(image, heif_channel_interleaved, rgba.width(), rgba.height(), 8).code != heif_error_Ok) {
        return false;
    }
    int stride = 0;
    uint8_t* plane = heif_image_get_plane(image, heif_channel_interleaved, &stride);
    for (int y = 0; y < rgba.height(); ++y) {
        std::copy_n(rgba.constScanLine(y), static_cast<size_t>(rgba.width()) * 4,
                    plane + static_cast<std::ptrdiff_t>(y) * stride);
    }
    if (heif_context_encode_image(heif.context, image, encoder, nullptr, nullptr).code != heif_error_Ok) {
        return false;
    }
    // The encoded picture is held in memory until here, so an earlier failure leaves no file at
    // `path`.
    return heif_context_write_to_file(heif.context, path.c_str()).code == heif_error_Ok;
}

// Owns the document and asks it for a fresh page object at each call, dropped again at the end, so
// no page stays loaded between calls.
class PopplerDocument final : public ShelfPdfDocument {
public:
    explicit PopplerDocument(std::unique_ptr<Poppler::Document> document) : document_(std::move(document)) {}

    int pageCount() const override { return document_->numPages(); }

    QSizeF pageSize(int index) const override {
        const std::unique_ptr<Poppler::Page> page = document_->page(index);
        // A page that cannot be read gives QSizeF(), whose sides are -1; callers can tell it by
        // isValid().
        return page ? page->pageSizeF() : QSizeF();
    }

    QImage render(int index, double xDpi, double yDpi, QRect pixels) const override {
        const std::unique_ptr<Poppler::Page> page = document_->page(index);
        if (!page) {
            return {};
        }
        // A default QRect is null and means the whole page. Otherwise the rectangle is in pixels
        // at the given resolution, not in points.
        if (pixels.isNull()) {
            return page->renderToImage(xDpi, yDpi);
        }
        return page->renderToImage(xDpi, yDpi, pixels.x(), pixels.y(), pixels.width(), pixels.height());
    }

private:
    std::unique_ptr<Poppler::Document> document_;
};

ShelfPdfDocument* openPdf(const QString& path, bool forExport) {
    std::unique_ptr<Poppler::Document> document = Poppler::Document::load(path);
    if (!document || document->isLocked()) {
        return nullptr;
    }
    // These settings belong to the document, so they are made once here and hold for each later
    // render.
    if (forExport) {
        document->setPaperColor(Qt::white);
        document->setRenderHint(Poppler::Document::Antialiasing);
        document->setRenderHint(Poppler::Document::TextAntialiasing);
    }
    // A raw pointer because it passes through the plain function table; ownership goes to the
    // caller, and the virtual destructor runs this module's code.
    return new PopplerDocument(std::move(document));
}

}  // namespace

}  // namespace orbly

// The name has to match the string that ShelfFormats::functions() looks up. The table is static,
// so the pointer stays valid as long as the module is loaded.
ORBLY_MODULE_EXPORT const orbly::ShelfFormatFunctions* orbly_shelf_formats() {
    static const orbly::ShelfFormatFunctions functions{
        .writeZip = &orbly::writeZip,
        .extractZip = &orbly::extractZip,
        .probeMedia = &orbly::probeMedia,
        .isHeif = &orbly::isHeif,
        .readHeif = &orbly::readHeif,
        .writeHeif = &orbly::writeHeif,
        .openPdf = &orbly::openPdf,
    };
    return &functions;
}
