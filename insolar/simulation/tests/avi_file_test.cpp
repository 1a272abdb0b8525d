// CAVIFile: recordings read back by ffprobe and ffmpeg; the frame-size check; the overwrite
// question, whose No leaves the file untouched and whose Yes replaces it only when the writer is
// deleted; failing file operations; the packed DIBs of bitmaps, checked byte by byte; and .bmp
// files made by Pillow read to their pixels, damaged ones refused.
#include "insolar/simulation/avi_file.h"

#include "platform/media/bmp.h"
#include "platform/media/file_ops.h"
#include "platform/mfc/ui/script_reader.h"
#include "platform/win/codepage.h"
#include "platform/win/global_memory.h"

#include "media_peers.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <sstream>

using namespace media_test;
using platform::fail;

namespace {

constexpr int kW = 320, kH = 240;

/// Picture `n`: smooth ramps, different in every frame, as 0x00RRGGBB pixels.
std::uint32_t pixel(int n, int x, int y) {
    // Each channel stays within a byte for n up to 2: at n 2, x 319 and y 239, b and g are 255,
    // and r is 558·180/560 = 179 plus 60, which is 239.
    const std::uint32_t b = x * 255 / (kW - 1), g = y * 255 / (kH - 1), r = (x + y) * 180 / (kW + kH) + 30 * n;
    return (r << 16) | (g << 8) | b;
}

std::unique_ptr<CBitmap> frame(int n, int w = kW, int h = kH) {
    auto bm = std::make_unique<CBitmap>();
    EXPECT_TRUE(bm->allocate(w, h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) bm->pixels[y * w + x] = pixel(n, x % kW, y % kH);
    return bm;
}

/// The picture as top-down blue, green, red rows, as ffmpeg hands a decoded frame back.
std::vector<unsigned char> bgr(int n) {
    std::vector<unsigned char> out;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const std::uint32_t p = pixel(n, x, y);
            // Blue first, then green, then red: three bytes a pixel, top row first, no padding.
            out.push_back(p & 0xFF);
            out.push_back((p >> 8) & 0xFF);
            out.push_back((p >> 16) & 0xFF);
        }
    return out;
}

/// Answers for the message boxes and dialogs of one test, and what they print.
class Answers {
public:
    // Members are built in declaration order, so the streams exist before the reader uses them;
    // scope_ is built last and destroyed first, so it never outlives the reader.
    explicit Answers(const std::string& lines) : in_(lines), reader_(in_, false, "answers", &out_), scope_(reader_) {}
    std::string printed() const { return out_.str(); }
    // True once every scripted answer has been consumed; leftovers show that an expected dialog
    // never appeared.
    bool all_read() { return reader_.at_end(); }

private:
    std::istringstream in_;
    std::ostringstream out_;
    ui::ScriptReader reader_;
    ui::ReaderScope scope_;
};

// Paths reach CAVIFile as wide strings through the code page conversion.
std::wstring wide(const fs::path& p) { return platform::win::widen(p.string()); }

/// The simulation's use: frames of the view's size, 25 a second, at 32 bits a pixel.
std::unique_ptr<CAVIFile> recording(const fs::path& file, BOOL ask_options) {
    auto avi = std::make_unique<CAVIFile>();
    avi->SetAskOptions(ask_options);
    avi->SetBitsPerPixel(32);
    // Open alone writes nothing to the target path, as the tests below check.
    avi->Open(wide(file).c_str(), kW, kH, 25);
    return avi;
}

}  // namespace

TEST(CAVIFile, ThreeFramesReadBackByFfprobeAndFfmpeg) {
    // Skips, rather than fails, when ffmpeg can't be run.
    if (!have_ffmpeg()) GTEST_SKIP() << "ffmpeg is not installed";
    // Each case fixes the codec dialog's answers, the stored bit depth, the codec ffprobe must
    // report, and the allowed mean and worst per-byte error of the first decoded frame.
    struct Case {
        const char* name;
        BOOL ask_options;
        const char* answers;  // to the codec dialog
        int bits;             // of the stored frames
        const char* codec;
        double mean_error, max_error;
    };
    // At 8 bits the frames carry the colours of the palette, which the file's format holds; the
    // first picture is compared with the palette's colours, as our own reading of the DIB gives them.
    const Case cases[] = {
        {"fixed codec", FALSE, "", 32, "mjpeg", 1.5, 24},
        {"uncompressed chosen", TRUE, "@1001\n@OK\n", 32, "rawvideo", 0, 0},
        {"mjpeg chosen at quality 60", TRUE, "@Motion JPEG\n@1003=60\n@OK\n", 32, "mjpeg", 3, 60},
        {"uncompressed at 8 bits", TRUE, "@1001\n@OK\n", 8, "rawvideo", 0, 0},
        {"mjpeg at 8 bits", FALSE, "", 8, "mjpeg", 3, 60},
        {"uncompressed at 24 bits", TRUE, "@1001\n@OK\n", 24, "rawvideo", 0, 0},
    };
    // One fresh folder for all cases; each case writes its own file named after the case.
    fs::path dir = fresh_dir("simulation-avi");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path file = dir / (std::string(c.name) + ".avi");
        Answers answers(c.answers);
        auto avi = recording(file, c.ask_options);
        // Set after Open and before any frame, overriding the 32 bits that recording() set.
        avi->SetBitsPerPixel(c.bits);
        for (int n = 0; n < 3; ++n) EXPECT_TRUE(avi->AddFrame(*frame(n))) << n;
        EXPECT_TRUE(avi->IsRecording());
        EXPECT_EQ(avi->frame_count(), 3);
        // The answers are read during the first AddFrame; on failure the printed text is shown.
        EXPECT_TRUE(answers.all_read()) << answers.printed();
        // Deleting the writer finishes the file; only then is it probed.
        avi.reset();

        auto s = probe_stream(file);
        EXPECT_EQ(s["error"], "");
        EXPECT_EQ(s["nb_streams"], "1");
        EXPECT_EQ(s["codec_name"], c.codec);
        EXPECT_EQ(s["width"], "320");
        EXPECT_EQ(s["height"], "240");
        EXPECT_EQ(s["r_frame_rate"], "25/1");
        // Three packets with timestamps 0, 25 and 50, one per frame and in order.
        EXPECT_EQ(data_packet_pts(file), (std::vector<long>{0, 25, 50}));
        auto decoded = decode_all(file);
        EXPECT_EQ(decoded.status, 0);
        EXPECT_EQ(decoded.output, "");
        auto want = bgr(0);
        // At 8 bits the expected picture is the 8-bit DIB expanded through its palette, not the
        // ramp itself.
        if (c.bits == 8) {
            HGLOBAL dib = CAVIFile::BitmapToDIB(*frame(0), 8);
            ASSERT_NE(dib, nullptr);
            const auto* p = static_cast<const unsigned char*>(GlobalLock(dib));
            auto expanded = platform::media::dib_to_bgr({p, GlobalSize(dib)});
            GlobalUnlock(dib);
            GlobalFree(dib);
            ASSERT_TRUE(expanded.has_value());
            want = *expanded;
        }
        const auto got = first_frame_bgr(file, dir);
        ASSERT_EQ(got.size(), want.size());
        double sum = 0, worst = 0;
        for (std::size_t i = 0; i < got.size(); ++i) {
            // Per-byte absolute difference: the uncompressed cases must match exactly, and the
            // mjpeg cases must stay within the listed mean and worst errors.
            const double d = std::abs(int(got[i]) - int(want[i]));
            sum += d;
            worst = std::max(worst, d);
        }
        EXPECT_LE(sum / got.size(), c.mean_error);
        EXPECT_LE(worst, c.max_error);
    }
}

TEST(CAVIFile, AFrameOfAnotherSizeIsRefusedAndTheRecordingGoesOn) {
    fs::path dir = fresh_dir("simulation-avi");
    auto avi = recording(dir / "a.avi", FALSE);
    // A frame of another size is refused even when it is the first frame.
    EXPECT_FALSE(avi->AddFrame(*frame(0, kW + 1, kH))) << "wrong before the first frame too";
    EXPECT_TRUE(avi->IsRecording());
    // A refused frame writes nothing to the target.
    EXPECT_FALSE(fs::exists(dir / "a.avi"));
    EXPECT_TRUE(avi->AddFrame(*frame(0)));
    EXPECT_FALSE(avi->AddFrame(*frame(1, kW, kH - 1)));
    EXPECT_TRUE(avi->IsRecording());
    EXPECT_TRUE(avi->AddFrame(*frame(1)));
    // Only the two accepted frames count.
    EXPECT_EQ(avi->frame_count(), 2);
    avi.reset();
    if (have_ffmpeg()) {
        // Packets at 0 and 25: the refused frames leave no gap in the timestamps.
        EXPECT_EQ(data_packet_pts(dir / "a.avi"), (std::vector<long>{0, 25}));
    }

    // Negative sides are taken from the first frame.
    auto open = std::make_unique<CAVIFile>();
    open->SetAskOptions(FALSE);
    open->SetBitsPerPixel(32);
    // With sides of -1, the first frame's 64 × 48 sets the size, so 65 × 48 is refused afterwards.
    open->Open(wide(dir / "b.avi").c_str(), -1, -1, 25);
    EXPECT_TRUE(open->AddFrame(*frame(0, 64, 48)));
    EXPECT_FALSE(open->AddFrame(*frame(0, 65, 48)));
    EXPECT_TRUE(open->AddFrame(*frame(1, 64, 48)));
}

TEST(CAVIFile, AnExistingFileIsAskedAboutAndReplacedOnlyWhenTheWriterIsDeleted) {
    fs::path dir = fresh_dir("simulation-avi");
    // A non-ASCII name checks the handling of wide paths.
    const fs::path file = dir / "日照.avi";
    const std::vector<unsigned char> old = {'o', 'l', 'd', ' ', 'f', 'i', 'l', 'e'};
    write_bytes(file, old);
    // No to the first overwrite question, Yes to the second.
    Answers answers("@NO\n@YES\n");
    auto avi = recording(file, FALSE);
    // No refuses the frame but keeps the recording open, and the next frame asks again.
    EXPECT_FALSE(avi->AddFrame(*frame(0))) << "No: nothing written";
    EXPECT_TRUE(avi->IsRecording());
    EXPECT_EQ(read_bytes(file), old);
    EXPECT_TRUE(avi->AddFrame(*frame(0))) << "the next frame asks again; Yes";
    EXPECT_TRUE(avi->AddFrame(*frame(1)));
    const std::string printed = answers.printed();
    // The question names the full path; the first time it is printed it carries the prefix checked
    // below.
    const std::string question = file.string() + " 文件已经存在，是否录像并替换此文件?";
    EXPECT_NE(printed.find("自动录像: " + question), std::string::npos) << printed;
    // Searching again after the first hit proves the question was printed twice.
    EXPECT_NE(printed.find(question, printed.find(question) + 1), std::string::npos) << "asked twice\n" << printed;
    // While recording, accepted frames don't reach the target; the old bytes stay until the writer
    // is deleted.
    EXPECT_EQ(read_bytes(file), old) << "the old file stays while recording";
    avi.reset();
    const auto now = read_bytes(file);
    ASSERT_GE(now.size(), 12u);
    // A RIFF file of form AVI: bytes 0–3 and 8–11 of the header, with the size in bytes 4–7.
    EXPECT_EQ(std::string(now.begin(), now.begin() + 4), "RIFF");
    EXPECT_EQ(std::string(now.begin() + 8, now.begin() + 12), "AVI ");
    std::size_t files = 0;
    // Exactly one entry, the replaced file, with no temporary file left beside it.
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir)) ++files;
    EXPECT_EQ(files, 1u) << "no temporary file left";
}

TEST(CAVIFile, FailedStartsEndTheRecordingAndLeaveTheOldFile) {
    fs::path dir = fresh_dir("simulation-avi");
    const fs::path file = dir / "sun.avi";
    const std::vector<unsigned char> old = {'k', 'e', 'e', 'p'};
    write_bytes(file, old);
    {
        // Yes to the question, then Cancel in the codec dialog.
        Answers answers("@YES\n@CANCEL\n");
        auto avi = recording(file, TRUE);
        // Cancel in the codec dialog stops the recording, so this frame and the ones after it are
        // refused.
        EXPECT_FALSE(avi->AddFrame(*frame(0)));
        EXPECT_FALSE(avi->IsRecording());
        EXPECT_FALSE(avi->AddFrame(*frame(1))) << "a stopped recording takes no frames";
        EXPECT_TRUE(answers.all_read()) << answers.printed();
    }
    EXPECT_EQ(read_bytes(file), old);
    {
        // A folder that does not exist, and a path that is a folder.
        for (const fs::path& bad : {dir / "missing" / "x.avi", dir}) {
            auto avi = recording(bad, FALSE);
            Answers answers("@YES\n");
            // Creating the file fails for both paths, so the recording ends at the first frame.
            EXPECT_FALSE(avi->AddFrame(*frame(0))) << bad;
            EXPECT_FALSE(avi->IsRecording()) << bad;
        }
    }
    // The missing folder is not created on the way.
    EXPECT_FALSE(fs::exists(dir / "missing"));
    EXPECT_EQ(read_bytes(file), old);
}

namespace {

// Counts every file operation and makes the one numbered fail_at fail with an injected error; all
// other calls run the real operations.
class FailingOps : public platform::media::FileOps {
public:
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
        // The real close runs first, so the descriptor is released even when a failure is
        // reported.
        auto r = FileOps::close(fd, p);
        return due() ? fail("injected") : r;
    }
    Result<void> rename(const std::string& f, const std::string& t, bool replace) override {
        return due() ? fail("injected") : FileOps::rename(f, t, replace);
    }
    int calls() const { return calls_; }

private:
    // Counting starts at 1, so a fail_at of 0 or beyond the number of calls never fails.
    bool due() { return ++calls_ == fail_at_; }
    int fail_at_;
    int calls_ = 0;
};

}  // namespace

TEST(CAVIFile, FailingTheNthFileOperationNeverLeavesABrokenTarget) {
    fs::path dir = fresh_dir("simulation-avi");
    const fs::path ref = dir / "ref.avi";
    {
        // A reference recording made with the real file operations; an undisturbed run must
        // produce exactly these bytes.
        auto avi = recording(ref, FALSE);
        for (int n = 0; n < 3; ++n) ASSERT_TRUE(avi->AddFrame(*frame(n)));
    }
    const auto reference = read_bytes(ref);
    const fs::path folder = dir / "target";
    fs::create_directories(folder);
    const fs::path target = folder / "sun.avi";
    const std::vector<unsigned char> old = {'o', 'l', 'd'};
    bool completed = false;
    // Run n fails the nth operation, so successive runs fail operations 1, 2, 3 and on, until a
    // run makes fewer than n calls.
    for (int n = 1; n < 100 && !completed; ++n) {
        SCOPED_TRACE("failing file operation " + std::to_string(n));
        write_bytes(target, old);
        Answers answers("@YES\n");
        FailingOps ops(n);
        int added = 0;
        {
            auto avi = recording(target, FALSE);
            avi->set_file_ops(ops);
            for (int f = 0; f < 3; ++f) added += avi->AddFrame(*frame(f)) ? 1 : 0;
            // While the writer lives, the target still holds the old bytes, whatever failed.
            EXPECT_EQ(read_bytes(target), old);
        }
        // Fewer calls than n means the injected failure never came.
        completed = ops.calls() < n;  // every operation ran and none failed
        const auto now = read_bytes(target);
        // After deletion the target is either untouched or the full reference, never something in
        // between.
        EXPECT_TRUE(now == old || now == reference) << now.size() << " bytes";
        // If any frame was refused, the old file must remain.
        if (added < 3) {
            EXPECT_EQ(now, old);
        }
        // No temporary file survives any failing step.
        std::size_t files = 0;
        for ([[maybe_unused]] const auto& e : fs::directory_iterator(folder)) ++files;
        EXPECT_EQ(files, 1u) << "no temporary file left";
        if (completed) {
            EXPECT_EQ(now, reference);
        }
    }
    // Some run up to n 99 must have finished without an injected failure.
    EXPECT_TRUE(completed);
}

namespace {

// Little-endian reads of the DIB header; the top byte is widened first so that shifting it by 24
// stays unsigned.
std::uint32_t u32(const BYTE* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (std::uint32_t(p[3]) << 24); }
std::uint16_t u16(const BYTE* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }

}  // namespace

TEST(CAVIFile, BitmapToDibLaysOutHeaderColourTableAndPaddedRows) {
    struct Case {
        int bits;
        int colours;
        int row;  // bytes of a row of 13 pixels
    };
    // Rows are padded to 4 bytes: row = ((13 × bits + 31) / 32) × 4, so 24 bits gives 312 bits, 10
    // words, 40 bytes. Colour tables hold 2^bits entries up to 8 bits and none above.
    const Case cases[] = {{1, 2, 4}, {4, 16, 8}, {8, 256, 16}, {16, 0, 28}, {24, 0, 40}, {32, 0, 52}};
    const int w = 13, h = 5;
    auto bm = frame(0, w, h);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.bits) + " bits");
        HGLOBAL dib = CAVIFile::BitmapToDIB(*bm, c.bits);
        ASSERT_NE(dib, nullptr);
        // A 40-byte header, 4 bytes per palette entry, then the rows; at 24 bits that is 40 + 0 +
        // 40 × 5 = 240 bytes.
        const std::size_t total = 40 + 4 * c.colours + std::size_t(c.row) * h;
        EXPECT_EQ(GlobalSize(dib), total);
        const auto* p = static_cast<const BYTE*>(GlobalLock(dib));
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(u32(p), 40u) << "header size";
        EXPECT_EQ(u32(p + 4), std::uint32_t(w));
        // A positive height means the rows run bottom-up.
        EXPECT_EQ(u32(p + 8), std::uint32_t(h)) << "positive: rows bottom-up";
        EXPECT_EQ(u16(p + 12), 1) << "planes";
        EXPECT_EQ(u16(p + 14), c.bits);
        EXPECT_EQ(u32(p + 16), 0u) << "BI_RGB";
        EXPECT_EQ(u32(p + 20), std::uint32_t(c.row * h)) << "image size";
        EXPECT_EQ(u32(p + 24), 0u);
        EXPECT_EQ(u32(p + 28), 0u);
        EXPECT_EQ(u32(p + 32), std::uint32_t(c.colours)) << "colours used";
        EXPECT_EQ(u32(p + 36), 0u);
        // Pixels are checked only at the direct-colour depths; the palette depths are checked
        // through their sizes and counts.
        if (c.bits == 32 || c.bits == 24) {
            // The first stored row is the bottom row of the picture; padding bytes are zero.
            const BYTE* rows = p + 40;
            const int step = c.bits / 8;
            for (int x = 0; x < w; ++x) {
                const std::uint32_t want = pixel(0, x, h - 1);
                EXPECT_EQ(rows[x * step], want & 0xFF);
                EXPECT_EQ(rows[x * step + 1], (want >> 8) & 0xFF);
                EXPECT_EQ(rows[x * step + 2], (want >> 16) & 0xFF);
            }
            // Bytes past the last pixel of the first stored row must be zero.
            for (int k = w * step; k < c.row; ++k) EXPECT_EQ(rows[k], 0) << "padding " << k;
        }
        GlobalUnlock(dib);
        // GlobalFree returns null on success, so the handle must come from a global allocation.
        EXPECT_EQ(GlobalFree(dib), nullptr);
    }
    // A depth outside the cases, and an unallocated bitmap, both give no DIB.
    EXPECT_EQ(CAVIFile::BitmapToDIB(*bm, 7), nullptr);
    CBitmap empty;
    EXPECT_EQ(CAVIFile::BitmapToDIB(empty, 32), nullptr);
}

TEST(CAVIFile, BmpFilesOfThePeerBecomeFramesAndDamagedOnesAreRefused) {
    fs::path dir = fresh_dir("simulation-avi");
    // A peer script writes each .bmp together with a .rgb of its pixels, three bytes each, top row
    // first.
    auto made = platform::run_command("/usr/bin/python3 " + q(fs::path(SUITE_SOURCE_DIR) / "platform/media/tests/data/make_bmps.py") +
                                      " " + q(dir) + " 2>&1");
    // A missing Pillow skips the test; any other script failure fails it.
    if (made.status != 0 && made.output.find("No module named 'PIL'") != std::string::npos) GTEST_SKIP() << "no Pillow";
    ASSERT_EQ(made.status, 0) << made.output;
    for (const char* name : {"pil1", "pil8", "pil24", "pil32"}) {
        SCOPED_TRACE(name);
        CBitmap bm;
        ASSERT_TRUE(CAVIFile::ReadBitmapFile(wide(dir / (std::string(name) + ".bmp")).c_str(), bm));
        ASSERT_EQ(bm.width, 13);
        ASSERT_EQ(bm.height, 7);
        const auto rgb = read_bytes(dir / (std::string(name) + ".rgb"));
        ASSERT_EQ(rgb.size(), 13u * 7 * 3);
        for (int i = 0; i < 13 * 7; ++i) {
            // Pixels read are 0x00RRGGBB, in the order of the .rgb file.
            const std::uint32_t want = (std::uint32_t(rgb[3 * i]) << 16) | (rgb[3 * i + 1] << 8) | rgb[3 * i + 2];
            ASSERT_EQ(bm.pixels[i], want) << "pixel " << i;
        }
    }
    // A frame from a file: the recording takes 13 x 7 frames.
    auto avi = std::make_unique<CAVIFile>();
    avi->SetAskOptions(FALSE);
    avi->SetBitsPerPixel(24);
    // The recording is sized 13 × 7 to match the Pillow files.
    avi->Open(wide(dir / "bmp.avi").c_str(), 13, 7, 25);
    EXPECT_TRUE(avi->AddFrameFromBmpFile(wide(dir / "pil24.bmp").c_str()));
    // Damaged, missing and wrongly sized files report failure.
    auto bytes = read_bytes(dir / "pil24.bmp");
    // Drops the last 10 bytes of a valid file.
    bytes.resize(bytes.size() - 10);
    write_bytes(dir / "short.bmp", bytes);
    CBitmap kept;
    ASSERT_TRUE(kept.allocate(2, 2));
    EXPECT_FALSE(CAVIFile::ReadBitmapFile(wide(dir / "short.bmp").c_str(), kept));
    // A failed read leaves the target bitmap at its old size.
    EXPECT_EQ(kept.width, 2) << "the bitmap is left as it was";
    EXPECT_FALSE(avi->AddFrameFromBmpFile(wide(dir / "short.bmp").c_str()));
    EXPECT_FALSE(avi->AddFrameFromBmpFile(wide(dir / "none.bmp").c_str()));
    // An empty file, despite the name.
    write_bytes(dir / "big.bmp", {});
    EXPECT_FALSE(avi->AddFrameFromBmpFile(wide(dir / "big.bmp").c_str())) << "an empty file";
    // Refused files don't stop the recording.
    EXPECT_TRUE(avi->IsRecording());
    EXPECT_TRUE(avi->AddFrameFromBmpFile(wide(dir / "pil8.bmp").c_str()));
    // Only the 24-bit and 8-bit Pillow frames were taken.
    EXPECT_EQ(avi->frame_count(), 2);
}
