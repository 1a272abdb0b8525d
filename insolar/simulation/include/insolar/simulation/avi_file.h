#pragma once
// CAVIFile: the shadow animation's frames written to an AVI file, one frame a step. Frames are
// MJPEG pictures (or, when the user picks it in the codec dialog, uncompressed bitmaps) at sample
// positions one second apart. The file is written beside the target and takes its place when the
// writer is deleted, so a user's existing file stays intact until the new one is complete, and
// for good when the recording fails.
#include "nexcore/wcstring.h"
#include "platform/mfc/cstring.h"
#include "platform/mfc/object.h"
#include "platform/mfc/ui/gdi.h"
#include "platform/win/win_types.h"

#include <memory>
#include <string>

namespace platform::media {
class AviWriter;
class FileOps;
}  // namespace platform::media

class CAVIFile : public CObject {
public:
    /// The codecs a recording can use.
    enum Codec {
        kUncompressed = 0,  ///< the DIB rows as they are
        kMjpeg = 1,         ///< each frame a JPEG picture
    };

    CAVIFile();
    /// Completes the file and puts it in place of the target; when that fails the target is as
    /// it was.
    ~CAVIFile() override;
    CAVIFile(const CAVIFile&) = delete;
    CAVIFile& operator=(const CAVIFile&) = delete;

    /// Owner of the overwrite question and of the codec dialog.
    void SetWindow(HWND window) { m_hWnd = window; }
    /// 1: the codec dialog chooses the codec at the first frame; 0: MJPEG at full quality.
    void SetAskOptions(BOOL ask) { m_bAskOptions = ask; }
    /// Colour depth of the stored frames: 1, 4, 8 (with a colour table), 16, 24 or 32.
    void SetBitsPerPixel(int bits) { m_nBitsPerPixel = bits; }
    /// Starts a recording into `path` with frames of `width` x `height` (a negative side is taken
    /// from the first frame) and `rate` samples a second. Nothing is written before the first frame.
    void Open(const wchar_t* path, int width, int height, int rate);

    /// Reads a .bmp file and appends it as the next frame. FALSE when the file is missing or
    /// damaged, or the frame is refused.
    virtual BOOL AddFrameFromBmpFile(TWCString path);
    /// Appends the bitmap as the next frame, at sample frames × rate. FALSE, with the recording
    /// going on, for a frame of another size than the first and for a No to the overwrite question
    /// (asked again at the next frame); FALSE, ending the recording, when the file cannot be made
    /// or written or the codec dialog is cancelled.
    virtual BOOL AddFrame(CBitmap& bitmap);
    virtual BOOL IsRecording() { return m_bRecording; }

    /// The bitmap as a packed DIB in moveable global memory (the caller frees it): a 40-byte
    /// header (bottom-up rows, BI_RGB, colours used 2^bits up to 8 bits, else 0), the colour
    /// table, and the rows padded to 4 bytes. nullptr for a dead handle, an unlisted bit count, or
    /// when memory runs out.
    static HGLOBAL BitmapToDIB(HBITMAP bitmap, int bits_per_pixel);
    /// Loads a .bmp file into `bitmap`. FALSE, leaving `bitmap` as it was, for a file that cannot
    /// be read or is damaged (see platform::media::read_bmp for what is checked).
    static BOOL ReadBitmapFile(const wchar_t* path, CBitmap& bitmap);

    /// Frames written so far.
    int frame_count() const { return m_nFrameCount; }
    /// The codec and quality (0 to 10000) the first frame chose, or that the next first frame
    /// uses when the codec dialog is not asked.
    Codec codec() const { return codec_; }
    int quality() const { return quality_; }
    /// The file operations the writer goes through; tests hand in failing ones.
    void set_file_ops(platform::media::FileOps& ops) { ops_ = &ops; }

    /// Completes the recording: the file takes the target's place. False, with last_error()
    /// saying why and the target as it was, when the file could not be made, written or put in
    /// place (a failed frame included); true when nothing was recorded or all went well.
    [[nodiscard]] bool finish();
    /// Why the recording failed ("cannot write PATH: File too large"); empty while nothing failed
    /// (a declined overwrite or a frame of another size is no failure).
    const std::string& last_error() const { return last_error_; }

private:
    bool start_file(const BITMAPINFOHEADER& header);
    bool write_frame(const BYTE* dib);
    void stop();

    CString m_szFileName;
    int m_nBitsPerPixel = 8;
    int m_nRate = 0;
    int m_nWidth = 0;
    int m_nHeight = 0;
    int m_nFrameCount = 0;
    BOOL m_bRecording = FALSE;
    BOOL m_bAskOptions = TRUE;
    HWND m_hWnd = nullptr;
    Codec codec_ = kMjpeg;
    int quality_ = 10000;
    std::unique_ptr<platform::media::AviWriter> writer_;
    platform::media::FileOps* ops_ = nullptr;
    std::string last_error_;
};
