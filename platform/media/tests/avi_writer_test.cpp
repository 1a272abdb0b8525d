// The AVI writer checked by ffprobe and ffmpeg: stream, codec, size, rate, the sample positions of
// the frames, the first picture decoded back; and the replacement of an existing file, which stays
// as it was whichever file operation fails.
#include "platform/media/avi_writer.h"
#include "platform/media/jpeg.h"

#include "media_peers.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <cstring>

#include <sys/wait.h>
#include <unistd.h>

using namespace platform::media;
using namespace media_test;
using platform::fail;

namespace {

// Each frame is 320 x 240 pixels, so a raw 32-bit frame takes 320 * 240 * 4 = 307200 bytes;
// ffprobe is expected to report these same numbers as width and height.
constexpr int kW = 320, kH = 240;

/// A 40-byte BITMAPINFOHEADER, spelt out field by field.
std::vector<unsigned char> info_header(int w, int h, int bits, std::uint32_t compression, std::uint32_t image_size) {
    // Fields from offset 24 onward (resolution, colours used, colours important) stay zero.
    std::vector<unsigned char> b(40, 0);
    // Writes `v` little-endian into `n` bytes at `at`; for example, put(12, 1, 2) stores 01 00.
    auto put = [&](int at, std::uint32_t v, int n) {
        for (int k = 0; k < n; ++k) b[at + k] = static_cast<unsigned char>(v >> (8 * k));
    };
    // Field order: size at 0, width at 4, height at 8, planes at 12, bits per pixel at 14,
    // compression at 16, image size at 20. A positive height means bottom-up rows, which matches
    // dib32.
    put(0, 40, 4);
    put(4, static_cast<std::uint32_t>(w), 4);
    put(8, static_cast<std::uint32_t>(h), 4);
    put(12, 1, 2);
    put(14, static_cast<std::uint32_t>(bits), 2);
    put(16, compression, 4);
    put(20, image_size, 4);
    return b;
}

/// Picture `n` as top-down blue, green, red rows: smooth ramps, different in every frame.
std::vector<unsigned char> picture(int n) {
    std::vector<unsigned char> p(kW * kH * 3);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            unsigned char* px = &p[(y * kW + x) * 3];
            // Blue runs from 0 at x = 0 to 319 * 255 / 319 = 255 at the right edge, and green does
            // the same down the rows. Red peaks at 558 * 180 / 560 = 179 plus 30 * n, so frame 2
            // reaches 239 and still fits a byte without wrapping.
            px[0] = static_cast<unsigned char>(x * 255 / (kW - 1));
            px[1] = static_cast<unsigned char>(y * 255 / (kH - 1));
            px[2] = static_cast<unsigned char>((x + y) * 180 / (kW + kH) + 30 * n);
        }
    return p;
}

/// The picture as the rows of a bottom-up 32-bit DIB.
std::vector<unsigned char> dib32(const std::vector<unsigned char>& bgr) {
    std::vector<unsigned char> rows(kW * kH * 4);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const unsigned char* s = &bgr[(y * kW + x) * 3];
            // Top-down row y is stored as row kH - 1 - y, so the picture's first row lands last.
            // The fourth byte of each pixel is zero padding.
            unsigned char* d = &rows[((kH - 1 - y) * kW + x) * 4];
            d[0] = s[0], d[1] = s[1], d[2] = s[2], d[3] = 0;
        }
    return rows;
}

// Uncompressed stream: 25 samples a second, compression 0 at 32 bits, and one raw frame (307200
// bytes) as both the suggested buffer and the image size.
AviStreamFormat raw_format() {
    AviStreamFormat f;
    f.width = kW;
    f.height = kH;
    f.rate = 25;
    f.suggested_buffer_size = kW * kH * 4;
    f.format = info_header(kW, kH, 32, 0, kW * kH * 4);
    return f;
}

// Only the handler and the header change: the MJPG code as compression, 24 bits, and kW * kH * 3 =
// 230400 bytes.
AviStreamFormat mjpeg_format() {
    AviStreamFormat f = raw_format();
    f.handler = fourcc("MJPG");
    f.format = info_header(kW, kH, 24, fourcc("MJPG"), kW * kH * 3);
    return f;
}

std::vector<unsigned char> jpeg_of(const std::vector<unsigned char>& bgr) {
    // The view's stride is kW * 3 = 960 bytes, and Bgr24 matches picture's blue, green, red order.
    auto j = encode_jpeg({kW, kH, PixelLayout::Bgr24, bgr.data(), kW * 3}, 90);
    EXPECT_TRUE(j.has_value());
    // When encoding fails, the test is marked failed but goes on with an empty frame.
    return j ? *j : std::vector<unsigned char>{};
}

/// Three frames at sample positions 0, 25 and 50 of a 25-a-second stream: one a second.
void write_three(AviWriter& w, bool mjpeg) {
    // Frame n is written at sample position n * 25, so the positions are 0, 25 and 50.
    for (int n = 0; n < 3; ++n) {
        const auto bgr = picture(n);
        const auto data = mjpeg ? jpeg_of(bgr) : dib32(bgr);
        auto r = w.write_frame(static_cast<std::uint32_t>(n * 25), data);
        // ASSERT in a void helper returns only from this helper; the calling test continues.
        ASSERT_TRUE(r.has_value()) << r.error().message;
    }
}

}  // namespace

TEST(AviWriter, FfprobeReadsThreeFramesOneSecondApartInBothCodecs) {
    if (!have_ffmpeg()) GTEST_SKIP() << "ffmpeg is not installed";
    struct Case {
        const char* name;
        bool mjpeg;
        const char* codec;
        double mean_error, max_error;  // of the first decoded picture against its input
    };
    // Raw frames must come back exactly. MJPEG is lossy, so a mean difference of 2 and a
    // single-byte difference of 40 are allowed.
    const Case cases[] = {
        {"uncompressed", false, "rawvideo", 0, 0},
        {"mjpeg", true, "mjpeg", 2.0, 40},
    };
    fs::path dir = fresh_dir("media-avi");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path file = dir / (std::string(c.name) + ".avi");
        auto w = AviWriter::create(file.string(), c.mjpeg ? mjpeg_format() : raw_format());
        ASSERT_TRUE(w.has_value()) << w.error().message;
        write_three(**w, c.mjpeg);
        // The length counts positions up to the last frame: 50 + 1 = 51. Only 3 frames hold data.
        EXPECT_EQ((*w)->length(), 51u);
        EXPECT_EQ((*w)->frames(), 3u);
        // The target must not exist until close, so the writer must be writing somewhere else
        // until then.
        EXPECT_FALSE(fs::exists(file)) << "nothing at the target before the writer closes";
        auto closed = (*w)->close();
        ASSERT_TRUE(closed.has_value()) << closed.error().message;

        auto s = probe_stream(file);
        EXPECT_EQ(s["error"], "");
        EXPECT_EQ(s["nb_streams"], "1");
        EXPECT_EQ(s["codec_name"], c.codec);
        EXPECT_EQ(s["width"], "320");
        EXPECT_EQ(s["height"], "240");
        EXPECT_EQ(s["r_frame_rate"], "25/1");
        // The packet timestamps must equal the positions passed to write_frame.
        EXPECT_EQ(data_packet_pts(file), (std::vector<long>{0, 25, 50}));
        auto decoded = decode_all(file);
        EXPECT_EQ(decoded.status, 0);
        EXPECT_EQ(decoded.output, "") << "ffmpeg decodes every frame without a message";

        const auto want = picture(0);
        const auto got = first_frame_bgr(file, dir);
        ASSERT_EQ(got.size(), want.size());
        double sum = 0, worst = 0;
        for (std::size_t i = 0; i < got.size(); ++i) {
            // Compares every byte, channel by channel, against frame 0 as it was made.
            const double d = std::abs(int(got[i]) - int(want[i]));
            sum += d;
            worst = std::max(worst, d);
        }
        EXPECT_LE(sum / got.size(), c.mean_error);
        EXPECT_LE(worst, c.max_error);
    }
}

TEST(AviWriter, RefusesPositionsAlreadyWrittenAndFramesAfterAFailure) {
    fs::path dir = fresh_dir("media-avi");
    auto w = AviWriter::create((dir / "a.avi").string(), raw_format());
    ASSERT_TRUE(w.has_value()) << w.error().message;
    const std::vector<unsigned char> frame(kW * kH * 4, 7);
    ASSERT_TRUE((*w)->write_frame(5, frame).has_value());
    // Writing at position 5 first fills positions 0 to 4, giving a length of 6.
    EXPECT_EQ((*w)->length(), 6u) << "positions 0 to 4 hold empty samples";
    auto again = (*w)->write_frame(5, frame);
    ASSERT_FALSE(again.has_value());
    // The error message must name the file it concerns.
    EXPECT_NE(again.error().message.find("a.avi"), std::string::npos) << again.error().message;
    // A position before the last written one is refused as well.
    EXPECT_FALSE((*w)->write_frame(3, frame).has_value());
    // The refusals above do not stop a later position from being written.
    ASSERT_TRUE((*w)->write_frame(6, frame).has_value());
    ASSERT_TRUE((*w)->close().has_value());
    EXPECT_FALSE((*w)->write_frame(7, frame).has_value()) << "a closed writer takes no frames";

    // Unusable formats and folders are refused before anything is written.
    AviStreamFormat no_rate = raw_format();
    // Each bad setting is tried alone: a rate of 0, a header cut to 10 bytes, a folder that does
    // not exist, and a folder given as the target.
    no_rate.rate = 0;
    EXPECT_FALSE(AviWriter::create((dir / "b.avi").string(), no_rate).has_value());
    AviStreamFormat no_header = raw_format();
    no_header.format.resize(10);
    EXPECT_FALSE(AviWriter::create((dir / "b.avi").string(), no_header).has_value());
    EXPECT_FALSE(AviWriter::create((dir / "missing" / "b.avi").string(), raw_format()).has_value());
    EXPECT_FALSE(AviWriter::create(dir.string(), raw_format()).has_value()) << "a folder is no file to replace";
    EXPECT_FALSE(fs::exists(dir / "b.avi"));
}

namespace {

/// File operations whose n-th call (counting every kind) fails.
class FailingOps : public FileOps {
public:
    // Counts every call of every kind; only the call whose number equals fail_at_ fails, and all
    // other calls go to the real operations.
    explicit FailingOps(int fail_at) : fail_at_(fail_at) {}
    Result<int> create_temp(std::string& t) override { return due() ? fail("injected") : FileOps::create_temp(t); }
    Result<void> write(int fd, std::span<const unsigned char> b, const std::string& p) override {
        return due() ? fail("injected") : FileOps::write(fd, b, p);
    }
    Result<void> write_at(int fd, std::uint64_t o, std::span<const unsigned char> b, const std::string& p) override {
        return due() ? fail("injected") : FileOps::write_at(fd, o, b, p);
    }
    Result<void> sync(int fd, const std::string& p) override { return due() ? fail("injected") : FileOps::sync(fd, p); }
    Result<void> close(int fd, const std::string& p) override {
        // The descriptor is closed even when the call reports a failure, as close(2) does.
        auto r = FileOps::close(fd, p);
        return due() ? fail("injected") : r;
    }
    Result<void> rename(const std::string& f, const std::string& t, bool replace) override {
        return due() ? fail("injected") : FileOps::rename(f, t, replace);
    }

private:
    // Because of the pre-increment, the first call is number 1, so fail_at 1 fails the very first
    // call.
    bool due() { return ++calls_ == fail_at_; }
    int fail_at_;
    int calls_ = 0;
};

}  // namespace

TEST(AviWriter, AFailingFileOperationNeverLeavesABrokenTarget) {
    fs::path dir = fresh_dir("media-avi");
    // The reference: the file a run without failures writes.
    const fs::path ref = dir / "ref.avi";
    {
        auto w = AviWriter::create(ref.string(), raw_format());
        ASSERT_TRUE(w.has_value());
        write_three(**w, false);
        ASSERT_TRUE((*w)->close().has_value());
    }
    // Every completed run below must produce these exact bytes.
    const auto reference = read_bytes(ref);
    const std::vector<unsigned char> old = {'o', 'l', 'd', '\n'};
    const fs::path target = dir / "target" / "sun.avi";
    fs::create_directories(target.parent_path());
    bool completed = false;
    // Each pass fails one later call than the last. Once n is past the number of calls a whole
    // recording makes, no call fails and the loop ends.
    for (int n = 1; n < 100 && !completed; ++n) {
        SCOPED_TRACE("failing call " + std::to_string(n));
        // The target is reset to the old contents before every pass.
        write_bytes(target, old);
        FailingOps ops(n);
        bool ok = false;
        // Creation itself can be the step that fails, in which case no frames are written.
        if (auto w = AviWriter::create(target.string(), raw_format(), ops)) {
            ok = true;
            for (int f = 0; f < 3 && ok; ++f) ok = (*w)->write_frame(static_cast<std::uint32_t>(f * 25), dib32(picture(f))).has_value();
            EXPECT_EQ(read_bytes(target), old) << "the old file stays while the writer is open";
            // close is skipped once a frame has failed, and the pass is then judged as a failure.
            ok = ok && (*w)->close().has_value();
        }
        if (ok) {
            completed = true;
            EXPECT_EQ(read_bytes(target), reference);
        } else {
            // Any failure, wherever it happens, must leave the old file byte for byte.
            EXPECT_EQ(read_bytes(target), old);
        }
        std::size_t files = 0;
        for ([[maybe_unused]] const auto& e : fs::directory_iterator(target.parent_path())) ++files;
        // After each pass, the folder must hold only the target.
        EXPECT_EQ(files, 1u) << "no temporary file is left behind";
    }
    // This proves a full recording needs fewer than 99 file operations.
    EXPECT_TRUE(completed);
}

// A recording killed half-way (kill -9) leaves its temporary file, ".NAME.tmpXXXXXX"; the next
// recording into that file removes it, and nothing else is left beside the video.
TEST(AviWriter, ATemporaryFileAKilledRecordingLeftGoesWithTheNextRecording) {
    fs::path dir = fresh_dir("media-avi");
    const fs::path target = dir / "sun.avi";
    write_bytes(target, {'o', 'l', 'd'});
    // The child never returns to the test. It ends either by SIGKILL, which runs neither close nor
    // destructors, or by _exit(3) if create or write_frame failed.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        auto w = AviWriter::create(target.string(), raw_format());
        if (w && (*w)->write_frame(0, dib32(picture(0)))) ::raise(SIGKILL);
        ::_exit(3);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // Exit status 3 from the child fails here, so only a real kill after a written frame counts.
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(dir)) left.push_back(e.path().filename().string());
    // After the kill, the folder holds the old target and the temporary file that was left behind.
    ASSERT_EQ(left.size(), 2u);
    EXPECT_EQ(read_bytes(target), (std::vector<unsigned char>{'o', 'l', 'd'}));

    auto w = AviWriter::create(target.string(), raw_format());
    ASSERT_TRUE(w.has_value()) << w.error().message;
    write_three(**w, false);
    ASSERT_TRUE((*w)->close().has_value());
    left.clear();
    for (const auto& e : fs::directory_iterator(dir)) left.push_back(e.path().filename().string());
    // The second recording replaces the target and removes the leftover temporary file, so only
    // the video remains.
    EXPECT_EQ(left, std::vector<std::string>{"sun.avi"});
    // The stream check runs only where ffprobe is installed.
    if (have_ffmpeg()) EXPECT_EQ(probe_stream(target)["codec_name"], "rawvideo");
}
