// The RIFF AVI writer: headers written with room for their counts at the start, chunks appended,
// and at close the index appended and the headers written again with the final counts.
#include "platform/media/avi_writer.h"

#include "platform/strfmt.h"
#include "platform/win/replace_file.h"

#include <algorithm>
#include <filesystem>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::media {
namespace {

// The main header's flags announce the idx1 index that close() appends after the movi list.
constexpr std::uint32_t kHasIndex = 0x10;         // AVIF_HASINDEX
constexpr std::uint32_t kDefaultQuality = 0xFFFFFFFF;
// RIFF sizes and idx1 offsets are 32-bit fields, so write_frame refuses any frame that would push
// the file, with its future index, past this.
constexpr std::uint64_t kMaxFile = std::numeric_limits<std::uint32_t>::max();
constexpr int kMaxSide = 32767;                   // the frame rectangle holds 16-bit sides

// Builds chunk bytes in memory, each multi-byte field little-endian, so a whole chunk goes to the
// file in one write.
class Bytes {
public:
    void u32(std::uint32_t v) {
        // Low byte first: 0x12345678 is stored as 78 56 34 12.
        for (int k = 0; k < 4; ++k) b_.push_back(static_cast<unsigned char>(v >> (8 * k)));
    }
    void u16(std::uint32_t v) {
        b_.push_back(static_cast<unsigned char>(v));
        b_.push_back(static_cast<unsigned char>(v >> 8));
    }
    // Takes a four-character literal (five chars with its terminator) and stores it as one 32-bit
    // field.
    void code(const char (&s)[5]) { u32(fourcc(s)); }
    void append(std::span<const unsigned char> more) { b_.insert(b_.end(), more.begin(), more.end()); }
    // RIFF chunks start on even offsets, so a chunk of odd length gets one zero byte that its own
    // size field does not count.
    void pad() {
        if (b_.size() % 2) b_.push_back(0);
    }
    std::vector<unsigned char>& get() { return b_; }

private:
    std::vector<unsigned char> b_;
};

// The room a chunk body takes in the file with its pad byte: 41 gives 42, 40 stays 40.
std::uint32_t padded(std::size_t n) { return static_cast<std::uint32_t>(n + n % 2); }

}  // namespace

// Only stores its arguments; create() does the checks, opens the temporary file and writes the
// first headers.
AviWriter::AviWriter(std::string path, AviStreamFormat format, FileOps& ops)
    : path_(std::move(path)), format_(std::move(format)), ops_(&ops) {}

// A writer dropped without a successful close() closes and removes its temporary file, and the
// target is never touched.
AviWriter::~AviWriter() { discard(); }

Result<std::unique_ptr<AviWriter>> AviWriter::create(const std::string& path, AviStreamFormat format, FileOps& ops) {
    namespace fs = std::filesystem;
    // The frame format becomes the strf body; 40 bytes is the smallest bitmap info header, and
    // 4096 bounds what the headers carry.
    if (format.format.size() < 40 || format.format.size() > 4096)
        return fail(strf("cannot write %s: a frame format of %zu bytes", path.c_str(), format.format.size()));
    if (format.width <= 0 || format.height <= 0 || format.width > kMaxSide || format.height > kMaxSide)
        return fail(strf("cannot write %s: frames of %d x %d pixels", path.c_str(), format.width, format.height));
    // headers() divides 1000000 by the rate, so 0 is refused here.
    if (format.rate == 0) return fail(strf("cannot write %s: a rate of 0 frames a second", path.c_str()));
    std::unique_ptr<AviWriter> w(new AviWriter(path, std::move(format), ops));
    // target_ is the file that is checked, written beside and renamed over at close(); messages
    // keep naming the caller's path.
    auto target = platform::win::save_target(path);
    if (!target) return fail(strf("cannot write %s: %s", path.c_str(), target.error().message.c_str()));
    w->target_ = *target;
    struct stat old {};
    // An existing target must be a regular file; its permission bits, owner and group are kept so
    // the temporary can take them before replacing it.
    if (::stat(w->target_.c_str(), &old) == 0) {
        if (!S_ISREG(old.st_mode)) return fail(strf("cannot write %s: it is no regular file", path.c_str()));
        w->existed_ = true;
        w->mode_ = old.st_mode & 07777;
        w->uid_ = old.st_uid;
        w->gid_ = old.st_gid;
    }
    const fs::path t(w->target_);
    const fs::path folder = t.has_parent_path() ? t.parent_path() : fs::path(".");
    // Runs before create_temp; the lock create_temp holds keeps the new temporary from being
    // cleared by such a call while recording.
    platform::win::remove_stale_temporaries(w->target_);
    // Hidden temporary in the same folder, e.g. "clip.avi" gives ".clip.avi.tmpXXXXXX", so the
    // final rename never leaves the folder.
    std::string temp = (folder / ("." + t.filename().string() + ".tmpXXXXXX")).string();
    auto fd = ops.create_temp(temp);
    if (!fd) return fail(strf("cannot write %s: %s", path.c_str(), fd.error().message.c_str()));
    w->fd_ = *fd;
    w->temp_ = temp;
    if (w->existed_) {
        // If owner and group cannot both be set, the group alone is tried; the mode is applied
        // either way, and none of these failures stops the recording.
        if (::fchown(w->fd_, static_cast<uid_t>(w->uid_), static_cast<gid_t>(w->gid_)) != 0)
            (void)::fchown(w->fd_, static_cast<uid_t>(-1), static_cast<gid_t>(w->gid_));
        (void)::fchmod(w->fd_, static_cast<mode_t>(w->mode_));
    }
    // Written first with zero counts and an empty movi list to reserve their room; their size
    // depends only on the format's length, so close() can rewrite them in place.
    const std::vector<unsigned char> head = w->headers();
    if (auto r = w->write(head); !r) return fail(r.error().message);
    return w;
}

std::vector<unsigned char> AviWriter::headers() const {
    const std::uint32_t f = padded(format_.format.size());
    const std::uint32_t n = length();
    // movi list size: 4 for the "movi" code plus, for each index entry, an 8-byte chunk header and
    // its padded data (0 for empty chunks).
    std::uint64_t movi = 4;
    for (const IndexEntry& e : index_) movi += 8 + padded(e.size);
    // The suggested buffer is the caller's value or the largest frame so far, whichever is larger.
    const std::uint32_t buffer = std::max(format_.suggested_buffer_size, largest_);
    // Bytes a second estimated from the largest frame: 50000-byte frames at 25 a second give
    // 1250000, capped to the 32-bit field.
    const std::uint64_t per_second = std::min<std::uint64_t>(std::uint64_t{largest_} * format_.rate, kMaxFile);
    const std::uint64_t file = end_;  // the whole file once close() has appended the index
    Bytes b;
    b.code("RIFF");
    // The RIFF size leaves out its own 8-byte chunk header; before anything is written end_ is 0
    // and the field is 0.
    b.u32(static_cast<std::uint32_t>(file >= 8 ? file - 8 : 0));
    b.code("AVI ");
    b.code("LIST");
    // 152 = "hdrl" 4 + avih chunk 64 + strl list header 8 + strl contents 76, plus the padded
    // format.
    b.u32(152 + f);
    b.code("hdrl");
    b.code("avih");
    b.u32(56);
    // Microseconds a frame: 25 frames a second gives 40000.
    b.u32(1000000 / format_.rate);
    b.u32(static_cast<std::uint32_t>(per_second));
    b.u32(0);  // padding granularity
    b.u32(kHasIndex);
    b.u32(n);  // total frames
    b.u32(0);  // initial frames
    b.u32(1);  // streams
    b.u32(buffer);
    b.u32(static_cast<std::uint32_t>(format_.width));
    b.u32(static_cast<std::uint32_t>(format_.height));
    for (int k = 0; k < 4; ++k) b.u32(0);
    b.code("LIST");
    // 76 = "strl" 4 + strh chunk 64 + strf chunk header 8, plus the padded format.
    b.u32(76 + f);
    b.code("strl");
    b.code("strh");
    b.u32(56);
    b.code("vids");
    b.u32(format_.handler);
    b.u32(0);  // flags
    b.u16(0);  // priority
    b.u16(0);  // language
    b.u32(0);  // initial frames
    b.u32(1);  // scale
    b.u32(format_.rate);
    b.u32(0);  // start
    b.u32(n);  // length
    b.u32(buffer);
    b.u32(kDefaultQuality);
    b.u32(0);  // sample size: varies
    // The frame rectangle as four 16-bit values (left, top, right, bottom), which is why sides are
    // capped at 32767.
    b.u16(0);
    b.u16(0);
    b.u16(static_cast<std::uint32_t>(format_.width));
    b.u16(static_cast<std::uint32_t>(format_.height));
    b.code("strf");
    // The size field holds the unpadded length; pad() then adds the byte that padded() counted
    // above.
    b.u32(static_cast<std::uint32_t>(format_.format.size()));
    b.append(format_.format);
    b.pad();
    b.code("LIST");
    b.u32(static_cast<std::uint32_t>(movi));
    b.code("movi");
    return std::move(b.get());
}

Result<void> AviWriter::write(std::span<const unsigned char> bytes) {
    // Any failed write marks the recording as failed: later frames are refused and close()
    // discards the file.
    if (auto r = ops_->write(fd_, bytes, temp_); !r) {
        failed_ = true;
        return fail(strf("cannot write %s: %s", path_.c_str(), r.error().message.c_str()));
    }
    // end_ is the file length so far, which is also the offset where the next chunk lands.
    end_ += bytes.size();
    return {};
}

Result<void> AviWriter::write_frame(std::uint32_t position, std::span<const unsigned char> data, std::uint32_t flags) {
    if (fd_ < 0 || failed_) return fail(strf("cannot write %s: the recording has ended", path_.c_str()));
    // Positions only go forward; a repeated or earlier position is refused.
    if (position < length())
        return fail(strf("cannot write %s: sample %u is already written (next free: %u)", path_.c_str(), position, length()));
    // Skipped positions are filled with empty chunks so each sample keeps its place: position 5
    // with length() 3 adds 2 empty chunks before the frame.
    const std::uint64_t empty = position - length();
    // 8 bytes for each empty chunk, plus this chunk's 8-byte header and its padded data.
    const std::uint64_t grows = empty * 8 + 8 + padded(data.size());
    // The index that close() appends must fit too.
    const std::uint64_t index = 8 + 16 * (std::uint64_t{length()} + empty + 1);
    if (end_ + grows + index > kMaxFile)
        return fail(strf("cannot write %s: the file would pass 4 GiB", path_.c_str()));
    // Index offsets count from the "movi" code, which is the last 4 bytes of the headers.
    const std::uint64_t movi_code = headers().size() - 4;
    Bytes b;
    std::uint64_t at = end_;
    // at moves past each 8-byte empty chunk, so the frame's own offset comes after them.
    for (std::uint64_t k = 0; k < empty; ++k, at += 8) {
        b.code("00dc");
        b.u32(0);
        index_.push_back({0, static_cast<std::uint32_t>(at - movi_code), 0});
    }
    b.code("00dc");
    b.u32(static_cast<std::uint32_t>(data.size()));
    b.append(data);
    b.pad();
    // Index entries are recorded before the write; if it fails they stay, but failed_ then blocks
    // further frames and makes close() discard the file.
    index_.push_back({flags, static_cast<std::uint32_t>(at - movi_code), static_cast<std::uint32_t>(data.size())});
    if (auto r = write(b.get()); !r) return r;
    ++frames_;
    // largest_ feeds the suggested buffer and bytes-a-second fields when the headers are written
    // again.
    largest_ = std::max(largest_, static_cast<std::uint32_t>(data.size()));
    return {};
}

Result<void> AviWriter::close() {
    if (fd_ < 0) return fail(strf("cannot write %s: the writer is closed", path_.c_str()));
    // Every failure from here discards the temporary file; a message that already names the path
    // is passed on as is, any other gets the path put in front.
    auto give_up = [&](const std::string& message) -> Result<void> {
        discard();
        return fail(message.find(path_) != std::string::npos ? message
                                                             : strf("cannot write %s: %s", path_.c_str(), message.c_str()));
    };
    if (failed_) return give_up("an earlier write failed");
    Bytes idx;
    idx.code("idx1");
    // 16 bytes an entry: code, flags, offset, size.
    idx.u32(static_cast<std::uint32_t>(16 * index_.size()));
    for (const IndexEntry& e : index_) {
        idx.code("00dc");
        idx.u32(e.flags);
        idx.u32(e.offset);
        idx.u32(e.size);
    }
    if (auto r = write(idx.get()); !r) return give_up(r.error().message);
    // The final headers overwrite the placeholders at offset 0; end_ now includes the index, so
    // the RIFF size covers the whole file.
    if (auto r = ops_->write_at(fd_, 0, headers(), temp_); !r) return give_up(r.error().message);
    // Synced before the rename, so the target is replaced only by a file whose data has been
    // flushed.
    if (auto r = ops_->sync(fd_, temp_); !r) return give_up(r.error().message);
    const int fd = fd_;
    // fd_ is cleared before closing so that, if close fails, give_up's discard does not close the
    // descriptor again.
    fd_ = -1;
    if (auto r = ops_->close(fd, temp_); !r) return give_up(r.error().message);
    // The target changes only here, in one rename; every earlier failure leaves it as it was.
    if (auto r = ops_->rename(temp_, target_, /*replace=*/true); !r) return give_up(r.error().message);
    // Cleared so the destructor's discard() finds nothing to remove.
    temp_.clear();
    return {};
}

// Repeated calls do nothing more: after the first, fd_ is -1 and temp_ empty.
void AviWriter::discard() {
    if (fd_ >= 0) (void)ops_->close(fd_, temp_);
    fd_ = -1;
    if (!temp_.empty()) ops_->remove(temp_);
    temp_.clear();
}

}  // namespace platform::media
