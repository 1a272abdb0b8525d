#pragma once
// A RIFF AVI writer for one video stream, in place of the platform's AVIFile functions. Frames go
// to a temporary file beside the target; closing the writer completes the headers and the index
// and renames the file over the target, so the target is never seen half-written and a recording
// that fails leaves an older file of that name as it was.
//
//   RIFF 'AVI '
//     LIST 'hdrl'
//       'avih'  56 bytes: microseconds a frame, flags (has index), total frames, streams (1),
//               suggested buffer size, width, height
//       LIST 'strl'
//         'strh'  56 bytes: 'vids', handler, scale 1, rate, length (samples), suggested buffer
//                 size, frame rectangle (16-bit left, top, right, bottom)
//         'strf'  the bitmap header of the frames (BITMAPINFOHEADER and any colour table)
//     LIST 'movi'
//       '00dc'  one chunk a sample position; positions skipped hold empty chunks, on which players
//               keep showing the previous picture
//     'idx1'  16 bytes a chunk: id, flags (0x10 key frame), offset from 'movi', size
#include "platform/media/file_ops.h"
#include "platform/result.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace platform::media {

/// A four-character code as a little-endian 32-bit value ("MJPG" is 'M' in the low byte).
constexpr std::uint32_t fourcc(const char (&s)[5]) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(s[0])) |
           (static_cast<std::uint32_t>(static_cast<unsigned char>(s[1])) << 8) |
           (static_cast<std::uint32_t>(static_cast<unsigned char>(s[2])) << 16) |
           (static_cast<std::uint32_t>(static_cast<unsigned char>(s[3])) << 24);
}

/// Flag of a key frame in the index (AVIIF_KEYFRAME).
inline constexpr std::uint32_t kAviKeyFrame = 0x10;

/// The video stream of a new file.
struct AviStreamFormat {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::uint32_t rate = 25;                   ///< samples a second (the scale is 1)
    std::uint32_t handler = 0;                 ///< codec of the stream header: 0 for DIBs, fourcc("MJPG")
    std::uint32_t suggested_buffer_size = 0;   ///< grows to the largest frame written
    std::vector<unsigned char> format;         ///< 'strf': the BITMAPINFOHEADER (and colour table)
};

class AviWriter {
public:
    /// Starts a file that will replace `path` (a symbolic link is followed to its file, whose mode
    /// the new file takes) when closed. Fails, naming `path`, when the temporary file cannot be
    /// made or written, or the format is unusable (no header, a size out of range, rate 0).
    [[nodiscard]] static Result<std::unique_ptr<AviWriter>> create(const std::string& path, AviStreamFormat format,
                                                                   FileOps& ops = system_file_ops());
    /// Discards the temporary file unless close() succeeded.
    ~AviWriter();
    AviWriter(const AviWriter&) = delete;
    AviWriter& operator=(const AviWriter&) = delete;

    /// Writes `data` as the sample at `position`, after empty samples for the positions between the
    /// last one written and it. Fails for a position already written, a file that would pass 4 GiB,
    /// or a failing write; after a failure the writer takes no more frames and closing it fails.
    [[nodiscard]] Result<void> write_frame(std::uint32_t position, std::span<const unsigned char> data,
                                           std::uint32_t flags = kAviKeyFrame);
    /// Samples written so far, empty ones included (the next free position).
    std::uint32_t length() const { return static_cast<std::uint32_t>(index_.size()); }
    /// Frames with data written so far.
    std::uint32_t frames() const { return frames_; }

    /// Writes the index, completes the headers, and renames the file over the target. On failure
    /// the target is as it was and the temporary file is gone.
    [[nodiscard]] Result<void> close();
    /// Removes the temporary file; the target stays as it was.
    void discard();

    const std::string& path() const { return path_; }

private:
    struct IndexEntry {
        std::uint32_t flags;
        std::uint32_t offset;  // of the chunk, from the 'movi' code
        std::uint32_t size;
    };
    AviWriter(std::string path, AviStreamFormat format, FileOps& ops);
    std::vector<unsigned char> headers() const;
    Result<void> write(std::span<const unsigned char> bytes);

    std::string path_;       // as the caller named it
    std::string target_;     // the file replaced
    std::string temp_;
    AviStreamFormat format_;
    FileOps* ops_;
    int fd_ = -1;
    bool failed_ = false;
    bool existed_ = false;
    unsigned mode_ = 0;
    long long uid_ = -1, gid_ = -1;
    std::uint64_t end_ = 0;  // bytes written so far
    std::uint32_t frames_ = 0;
    std::uint32_t largest_ = 0;
    std::vector<IndexEntry> index_;
};

}  // namespace platform::media
