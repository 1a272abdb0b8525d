// Frames a second recording 640 x 480 pictures through CAVIFile as the shadow simulation does
// (bitmap to packed DIB, MJPEG at full quality, AVI chunk), the uncompressed path beside it, and
// ffmpeg encoding the same raw frames to MJPEG in an AVI file as the reference; then the ratios.
// Run: build/bin/bench_avi_writer [--frames N] [--out FILE.avi]   (--out keeps our MJPEG file)
#include "insolar/simulation/avi_file.h"
#include "platform/mfc/ui/script_reader.h"
#include "platform/run_command.h"
#include "platform/win/codepage.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int kW = 640, kH = 480, kRate = 25;

/// Frame `n`: a sky gradient with a dark block whose shadow moves, so the codec has edges to keep.
void paint(CBitmap& bm, int n) {
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            std::uint32_t r = 120 + y / 6, g = 160 + y / 8, b = 200 + x / 16;
            const bool block = x > 250 && x < 390 && y > 150 && y < 330;
            const bool shadow = !block && x > 250 + n % 200 && x < 390 + n % 200 && y > 330 && y < 380;
            if (block) r = g = b = 90;
            if (shadow) r /= 2, g /= 2, b /= 2;
            bm.pixels[y * kW + x] = (r << 16) | (g << 8) | std::min<std::uint32_t>(b, 255);
        }
}

double seconds_since(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

/// Frames a second through CAVIFile; `codec_answers` answer the codec dialog (empty: MJPEG fixed).
double record(const std::string& path, int frames, const std::string& codec_answers, std::vector<CBitmap>& pictures) {
    std::istringstream in(codec_answers);
    std::ostringstream out;
    ui::ScriptReader reader(in, false, "bench", &out);
    ui::ReaderScope scope(reader);
    const auto t0 = std::chrono::steady_clock::now();
    {
        CAVIFile avi;
        avi.SetAskOptions(codec_answers.empty() ? FALSE : TRUE);
        avi.SetBitsPerPixel(32);
        avi.Open(platform::win::widen(path).c_str(), kW, kH, kRate);
        for (int n = 0; n < frames; ++n)
            if (!avi.AddFrame(pictures[n % pictures.size()])) {
                std::fprintf(stderr, "bench_avi_writer: frame %d of %s failed\n", n, path.c_str());
                std::exit(1);
            }
    }  // the file is completed here
    return frames / seconds_since(t0);
}

}  // namespace

int main(int argc, char** argv) {
    int frames = 100;
    std::string keep;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--frames") && i + 1 < argc) frames = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--out") && i + 1 < argc) keep = argv[++i];
        else {
            std::fprintf(stderr, "usage: bench_avi_writer [--frames N] [--out FILE.avi]\n");
            return 2;
        }
    }
    if (frames < 1) frames = 1;
    char tmpl[] = "/tmp/bench_avi_XXXXXX";
    const fs::path dir = ::mkdtemp(tmpl);
    // Fifty distinct pictures, used in turn.
    std::vector<CBitmap> pictures(std::min(frames, 50));
    for (std::size_t n = 0; n < pictures.size(); ++n) {
        pictures[n].allocate(kW, kH);
        paint(pictures[n], static_cast<int>(n) * 4);
    }
    const std::string ours = keep.empty() ? (dir / "mjpeg.avi").string() : keep;
    const double mjpeg = record(ours, frames, "", pictures);
    const double raw = record((dir / "raw.avi").string(), frames, "@1001\n@OK\n", pictures);
    std::printf("CAVIFile MJPEG        %8.1f frames/s  (%d frames of %d x %d, %.1f MB)\n", mjpeg, frames, kW, kH,
                fs::file_size(ours) / 1e6);
    std::printf("CAVIFile uncompressed %8.1f frames/s  (%.1f MB)\n", raw, fs::file_size(dir / "raw.avi") / 1e6);

    // The reference: ffmpeg encoding the same frames, handed over as raw BGRA, to MJPEG at its
    // best quality scale.
    {
        std::ofstream out(dir / "frames.bgra", std::ios::binary);
        for (int n = 0; n < frames; ++n) {
            const auto& px = pictures[n % pictures.size()].pixels;
            out.write(reinterpret_cast<const char*>(px.data()), static_cast<std::streamsize>(px.size() * 4));
        }
    }
    const auto t0 = std::chrono::steady_clock::now();
    auto r = platform::run_command("ffmpeg -nostdin -v error -y -f rawvideo -pix_fmt bgra -s 640x480 -r 25 -i '" +
                                   (dir / "frames.bgra").string() + "' -c:v mjpeg -q:v 2 -f avi '" +
                                   (dir / "ffmpeg.avi").string() + "' 2>&1");
    const double reference = frames / seconds_since(t0);
    if (r.status != 0) {
        std::printf("ffmpeg reference      not run: %s\n", r.output.c_str());
    } else {
        std::printf("ffmpeg MJPEG          %8.1f frames/s  (%.1f MB)\n", reference, fs::file_size(dir / "ffmpeg.avi") / 1e6);
        std::printf("ratio MJPEG / ffmpeg         %.2f\nratio uncompressed / ffmpeg  %.2f\n", mjpeg / reference,
                    raw / reference);
    }
    fs::remove_all(dir);
    return 0;
}
