// The envelope search's progress panel: labels, progress, the volume chart and the pause door.
#include "insolar/optimisation/cal_max_shape_dlg.h"

#include "insolar/optimisation/evolve_worker.h"
#include "progress_resources.h"

#include "nexcore/annotation.h"
#include "nexcore/drawing.h"
#include "nexcore/entity_base.h"
#include "nexcore/guards.h"
#include "platform/host/aced.h"
#include "platform/host/dbdatabase.h"
#include "platform/host/dbents.h"
#include "platform/host/dbsymtb.h"
#include "platform/mfc/ui/driver.h"
#include "platform/mfc/ui/resources.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>

namespace {

/// Chart sizes in chart units (one a pass across, one a percent up).
constexpr int kMinPasses = 120;          // the x axis is at least this long
constexpr double kEmptyTop = 100;        // the y axis before any value
constexpr double kMinTop = 110;          // the y axis with values: at least this high
constexpr double kArrowSize = 15, kLabelHeight = 10;
constexpr int kLabelAlignment = 2;       // the kernel's top centre: the label hangs below its axis
constexpr int kStandardTextStyle = 4;
constexpr double kViewY = 48;            // the chart view's centre height
constexpr double kMinFieldWidth = 140, kMinFieldHeight = 120;

std::wstring format_int(const wchar_t* format, long long value) {
    wchar_t buffer[128];
    std::swprintf(buffer, 128, format, value);
    return buffer;
}

/// Makes `db` the working drawing for one scope, so that the kernel's helpers (layers, text
/// styles, exploded texts) find their records in the chart's own drawing.
class WorkingDatabaseScope {
public:
    explicit WorkingDatabaseScope(AcDbDatabase* db) : saved_(acdbHostApplicationServices()->workingDatabase()) {
        acdbHostApplicationServices()->setWorkingDatabase(db);
    }
    ~WorkingDatabaseScope() { acdbHostApplicationServices()->setWorkingDatabase(saved_); }
    WorkingDatabaseScope(const WorkingDatabaseScope&) = delete;
    WorkingDatabaseScope& operator=(const WorkingDatabaseScope&) = delete;

private:
    AcDbDatabase* saved_;
};

/// Takes `mutex` when it comes free within `limit`. Polls try_lock rather than calling
/// try_lock_for: libstdc++ waits there in pthread_mutex_clocklock, which ThreadSanitizer does not
/// see, so that it would report the later unlock as one of a mutex never locked.
bool try_lock_briefly(std::timed_mutex& mutex, std::chrono::milliseconds limit) {
    const auto until = std::chrono::steady_clock::now() + limit;
    do {
        if (mutex.try_lock()) return true;
        std::this_thread::yield();
    } while (std::chrono::steady_clock::now() < until);
    return false;
}

/// Explodes `arrow` (with its properties) into plain lines and texts appended to `block`.
void explode_into(TDbSymbArrow& arrow, AcDbBlockTableRecord* block) {
    AcDbVoidPtrArray parts;
    {
        TPushValue<int> full(QVGiExplodeDraw::m_bFullExplode, 1);
        QVGiExplodeDraw stream(parts, &arrow);
        arrow.ExplodeOrDraw2d(stream);
    }
    for (int i = 0; i < parts.length(); ++i) {
        auto* entity = static_cast<AcDbEntity*>(parts[i]);
        if (block->appendAcDbEntity(entity) == Acad::eOk) entity->close();
        else delete entity;
    }
}

}  // namespace

BEGIN_MESSAGE_MAP(CCalMaxShapeDlg, CModelessDialog)
    ON_WM_TIMER()
    ON_WM_CLOSE()
    ON_WM_DESTROY()
    ON_BN_CLICKED(CCalMaxShapeDlg::kPause, &CCalMaxShapeDlg::OnPause)
END_MESSAGE_MAP()

CCalMaxShapeDlg::CCalMaxShapeDlg(CWnd* parent)
    : CModelessDialog(IDD, parent),
      m_chart(6),
      m_chartDb(std::make_unique<AcDbDatabase>(/*buildDefaultDrawing=*/true, /*noDocument=*/true)),
      m_metreDrawing(DocGetCurMeterUnitDraw() != 0),
      owner_(std::this_thread::get_id()) {}

CCalMaxShapeDlg::~CCalMaxShapeDlg() {
    if (m_hWnd) DestroyWindow();
    Release(/*stop=*/true);
}

BOOL CCalMaxShapeDlg::Open() {
    ui::ResourceScope resources(insolar::optimisation::progress_resources());
    CWnd* parent = m_pParentWnd ? m_pParentWnd : ui::main_frame();
    if (!CreateModeless(parent)) return FALSE;
    ShowWindow(SW_SHOW);
    if (CWnd* frame = ui::main_frame()) frame->SetFocus();
    return TRUE;
}

// ---- labels, status and progress -------------------------------------------------------------

void CCalMaxShapeDlg::SetControlText(int control, const std::wstring& text) {
    if (!OnOwnThread()) {
        std::lock_guard<std::mutex> lock(queue_mutex_);
        queue_.push_back(Update{control, true, text, 0, 0, 0});
        return;
    }
    ApplyUpdates();   // what the worker queued comes first
    if (m_hWnd) SetDlgItemText(control, text.c_str());
}

void CCalMaxShapeDlg::SendControl(int control, UINT message, WPARAM wparam, LPARAM lparam) {
    if (!OnOwnThread()) {
        std::lock_guard<std::mutex> lock(queue_mutex_);
        queue_.push_back(Update{control, false, {}, message, wparam, lparam});
        return;
    }
    ApplyUpdates();
    if (m_hWnd) SendDlgItemMessage(control, message, wparam, lparam);
}

void CCalMaxShapeDlg::ApplyUpdates() {
    if (!OnOwnThread()) return;
    std::vector<Update> now;
    {
        std::lock_guard<std::mutex> lock(queue_mutex_);
        now.swap(queue_);
    }
    if (!m_hWnd) return;   // the window is gone: what was queued for it is dropped
    for (const Update& u : now) {
        if (u.is_text) SetDlgItemText(u.control, u.text.c_str());
        else SendDlgItemMessage(u.control, u.message, u.wparam, u.lparam);
    }
}

void CCalMaxShapeDlg::ShowUnitCount(int count) { SetControlText(kUnitCount, format_int(L"单元数量:%lld", count)); }
void CCalMaxShapeDlg::ShowWindowCount(int count) { SetControlText(kWindowCount, format_int(L"门窗数量:%lld", count)); }
void CCalMaxShapeDlg::ShowMaxFloors(int floors) { SetControlText(kMaxFloors, format_int(L"最大层数:%lld", floors)); }
void CCalMaxShapeDlg::ShowPopulationSize(int size) {
    SetControlText(kPopulationSize, format_int(L"当前规模:%lld", size));
}

void CCalMaxShapeDlg::ShowVolume(double volume) {
    // Cubic drawing units to cubic metres: three times through (1000 x f), f = 0.001 in a metre
    // drawing. The worker uses what the command thread last read of the drawing: it does not look
    // at the drawing itself while the command thread may.
    if (OnOwnThread()) m_metreDrawing.store(DocGetCurMeterUnitDraw() != 0);
    const double f = m_metreDrawing.load() ? 0.001 : 1.0;
    for (int i = 0; i < 3; ++i) volume /= 1000 * f;
    const double whole = std::trunc(volume);
    const long long shown = std::isfinite(whole) ? static_cast<long long>(std::clamp(whole, -9.0e18, 9.0e18)) : 0;
    SetControlText(kVolume, format_int(L"当前容积:%lld立方米", shown));
}

void CCalMaxShapeDlg::ShowFloorAreaRatio(double ratio) {
    wchar_t buffer[128];
    std::swprintf(buffer, 128, L"当前容积率:%.2f", ratio);
    SetControlText(kFloorAreaRatio, buffer);
}

void CCalMaxShapeDlg::ShowStatus(const wchar_t* text) { SetControlText(kStatus, text ? text : L""); }

void CCalMaxShapeDlg::ResetProgress(int n) {
    SendControl(kProgress, PBM_SETRANGE32, 0, static_cast<LPARAM>(n));
    SendControl(kProgress, PBM_SETSTEP, 1, 0);
    SendControl(kProgress, PBM_SETPOS, 0, 0);
}

void CCalMaxShapeDlg::StepProgress() {
    if (!OnOwnThread()) {
        WaitWhilePaused();
        if (!m_running.load()) return;   // the window is gone or going
    }
    SendControl(kProgress, PBM_STEPIT, 0, 0);
}

bool CCalMaxShapeDlg::IsRunning() {
    if (!OnOwnThread()) WaitWhilePaused();
    return m_running.load();
}

bool CCalMaxShapeDlg::IsPaused() const {
    std::lock_guard<std::mutex> lock(pause_mutex_);
    return paused_;
}

// ---- the pause door --------------------------------------------------------------------------

void CCalMaxShapeDlg::WaitWhilePaused() {
    std::unique_lock<std::mutex> lock(pause_mutex_);
    if (!paused_ || released_ || !m_running.load()) return;
    ++paused_waits_;
    pause_cv_.wait(lock, [this] { return !paused_ || released_ || !m_running.load(); });
}

void CCalMaxShapeDlg::Release(bool stop) {
    {
        std::lock_guard<std::mutex> lock(pause_mutex_);
        released_ = true;
        if (stop) m_running.store(false);
    }
    pause_cv_.notify_all();
}

void CCalMaxShapeDlg::OnPause() {
    if (!try_lock_briefly(insolar::optimisation::worker_mutex(), std::chrono::milliseconds(1)))
        return;   // held elsewhere: the click is ignored
    std::unique_lock<std::timed_mutex> door(insolar::optimisation::worker_mutex(), std::adopt_lock);
    if (!insolar::optimisation::current_worker()) return;          // between passes: nothing to pause
    bool now_paused;
    {
        std::lock_guard<std::mutex> lock(pause_mutex_);
        paused_ = !paused_;
        now_paused = paused_;
    }
    pause_cv_.notify_all();
    door.unlock();
    SetDlgItemText(kPause, now_paused ? L"继续" : L"暂停");
}

BOOL CCalMaxShapeDlg::DestroyWindow() {
    {
        // A paused worker is let go first, so that it reaches its next check and sees the end.
        std::lock_guard<std::timed_mutex> door(insolar::optimisation::worker_mutex());
        if (IsPaused()) Release(/*stop=*/false);
    }
    m_chart.clearAll();
    if (m_hWnd) KillTimer(kPostTimer);
    BOOL done = m_hWnd ? CModelessDialog::DestroyWindow() : FALSE;
    Release(/*stop=*/true);
    return done;
}

// ---- window handlers -------------------------------------------------------------------------

void CCalMaxShapeDlg::DoDataExchange(CDataExchange* dx) {
    CModelessDialog::DoDataExchange(dx);
    DDX_Control(dx, kProgress, m_progress);
    DDX_Control(dx, kStatus, m_status);
}

BOOL CCalMaxShapeDlg::OnInitDialog() {
    CModelessDialog::OnInitDialog();
    m_chart.SubclassDlgItem(kChart, this);
    DrawChart();
    SetTimer(kPostTimer, kPostPeriodMs);
    return TRUE;
}

void CCalMaxShapeDlg::OnTimer(UINT_PTR id) {
    CModelessDialog::OnTimer(id);
    if (id != kPostTimer) return;
    ApplyUpdates();
    acedPostCommand(L"\n");
}

void CCalMaxShapeDlg::OnClose() {
    acedPostCommand(L"\n");
    DestroyWindow();
}

void CCalMaxShapeDlg::OnDestroy() {
    CModelessDialog::OnDestroy();
    // However the window goes (its parent's end included), a paused worker is let go and the
    // search sees the end.
    Release(/*stop=*/true);
}

void CCalMaxShapeDlg::OnOK() { DestroyWindow(); }
void CCalMaxShapeDlg::OnCancel() { DestroyWindow(); }

// ---- the chart -------------------------------------------------------------------------------

void CCalMaxShapeDlg::DrawChart() {
    AcDbDatabase* db = m_chartDb.get();
    WorkingDatabaseScope working(db);
    InitLayer(LAY_DIM, 1, db);
    InitLayer(LAY_OTHER_DIM, 1, db);
    if (!m_firstDraw && m_chart.view()) {
        // The user's zoom and pan survive the redraw.
        const AcGsView& v = *m_chart.view();
        m_viewPosition = v.position();
        m_viewTarget = v.target();
        m_viewWidth = v.fieldWidth();
        m_viewHeight = v.fieldHeight();
    }
    // Without the block table nothing changes: the old chart stays as it is.
    AcDbBlockTable* table = nullptr;
    if (db->getBlockTable(table, AcDb::kForWrite) != Acad::eOk) return;
    m_chart.clearAll();
    m_chart.init(true);
    if (!m_chartBlock.isNull()) {
        AcDbObject* old = nullptr;
        if (acdbOpenObject(old, m_chartBlock, AcDb::kForWrite) == Acad::eOk) {
            old->erase();
            old->close();
        }
        m_chartBlock = AcDbObjectId();
    }
    auto* block = new AcDbBlockTableRecord();
    block->setName(L"*U");
    AcDbObjectId blockId;
    if (table->add(blockId, block) != Acad::eOk) {
        delete block;
        table->close();
        return;
    }
    table->close();
    m_chartBlock = blockId;

    const int n = m_values.GetLength();
    const double last = n > 0 ? m_values[n - 1] : 0;
    const double top = n == 0 ? kEmptyTop : std::isfinite(last) ? std::max(kMinTop, last) : kMinTop;
    const AcDbObjectId textLayer = InitLayer(LAY_TEXT, 1, db);
    const AcDbObjectId textStyle = InitTextStyle(kStandardTextStyle, db);
    auto make_axis = [&](const AcGePoint3d& end, const wchar_t* label, const AcGeVector3d& offset) {
        auto* axis = new TDbSymbArrow();
        axis->SetPScale(1);
        axis->InitLayer(axis->GetDefaultLayer());
        axis->SetPath({AcGePoint3d(0, 0, 0), end});
        axis->SetArrowSize(kArrowSize);
        axis->SetText(label);
        axis->SetTextHeight(kLabelHeight);
        axis->SetAlignment(kLabelAlignment);
        axis->SetTextOffset(offset);
        axis->SetTextLayer(textLayer);
        axis->SetTextStyle(textStyle);
        return axis;
    };
    TDbSymbArrow* xAxis = make_axis(AcGePoint3d(std::max(n, kMinPasses), 0, 0), L"优化次数", AcGeVector3d(0, -12, 0));
    TDbSymbArrow* yAxis = make_axis(AcGePoint3d(0, top, 0), L"容积率", AcGeVector3d(-1, 0, 0));
    explode_into(*xAxis, block);
    explode_into(*yAxis, block);

    if (n > 1) {
        auto* line = new AcDbPolyline(static_cast<unsigned>(n));
        for (int i = 0; i < n; ++i) line->addVertexAt(static_cast<unsigned>(i), AcGePoint2d(i, m_values[i]));
        line->setColorIndex(1);
        line->setLayer(L"0");
        line->setThickness(0);
        line->setElevation(0);
        if (block->appendAcDbEntity(line) == Acad::eOk) line->close();
        else delete line;
    }

    AcGsView* view = m_chart.view();
    const AcGeVector3d up(0, 1, 0);
    if (m_firstDraw) {
        const double c = std::max(n, kMinPasses) / 2 - 5;
        const double height = n == 0 ? kMinFieldHeight : std::isfinite(last) ? std::max(kMinFieldHeight, last) : kMinFieldHeight;
        view->setView(AcGePoint3d(c, kViewY, 1), AcGePoint3d(c, kViewY, 0), up, std::max<double>(n + 15, kMinFieldWidth),
                      height, AcGsView::kParallel);
        m_firstDraw = false;
    } else {
        view->setView(m_viewPosition, m_viewTarget, up, m_viewWidth, m_viewHeight, AcGsView::kParallel);
    }
    view->add(blockId, m_chart.model());
    delete xAxis;
    delete yAxis;
    block->close();
    if (m_chart.m_hWnd) m_chart.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
}
