// Jigs, graphics reads and input-point filters over the answer stream: "@MOVE p" moves the
// cursor, a point line picks, keywords and Enter end a drag, @ESC cancels.
#include "platform/host/edjig.h"

#include "editor_internal.h"
#include "platform/host/aced.h"
#include "platform/host/dbdatabase.h"
#include "platform/host/dbmain.h"
#include "platform/host/dbsymtb.h"
#include "platform/host/docman.h"
#include "platform/mfc/cstring.h"

#include <cmath>
#include <cstdarg>
#include <numbers>
#include <optional>

using namespace platform::host::editor;

struct AcEdJig::Impl {
    enum class Input { None, Point, Number };
    Input input = Input::None;
    AcGePoint3d cursor;
    double number = 0;
    std::optional<AcGePoint3d> last_sample;
    std::optional<double> last_number;
};

AcEdJig::AcEdJig() : impl_(new Impl) {}
AcEdJig::~AcEdJig() { delete impl_; }

AcEdJig::DragStatus AcEdJig::sampler() { return kNormal; }
bool AcEdJig::update() { return true; }
AcDbEntity* AcEdJig::entity() const { return nullptr; }
AcDbDimDataPtrArray* AcEdJig::dimData(double) { return nullptr; }
Acad::ErrorStatus AcEdJig::setDimValue(const AcDbDimData*, double) { return Acad::eNotApplicable; }

void AcEdJig::setDispPrompt(const ACHAR* prompt, ...) {
    if (!prompt) { prompt_.clear(); return; }
    va_list args;
    va_start(args, prompt);
    prompt_ = platform::mfc::format_wide(prompt, args);
    va_end(args);
}

AcDbObjectId AcEdJig::append() {
    AcDbObjectId id;
    AcDbEntity* ent = entity();
    AcDbDatabase* db = acdbHostApplicationServices()->workingDatabase();
    if (!ent || !db) return id;
    AcDbBlockTableRecord* space = nullptr;
    if (acdbOpenObject(space, db->currentSpaceId(), AcDb::kForWrite) != Acad::eOk) return id;
    if (space->appendAcDbEntity(id, ent) == Acad::eOk) ent->close();
    space->close();
    return id;
}

AcEdJig::DragStatus AcEdJig::acquirePoint(AcGePoint3d& point) {
    if (impl_->input == Impl::Input::Number) return kOther;
    AcGePoint3d p = impl_->cursor;
    if (!(controls_ & kAccept3dCoordinates)) p.z = 0;
    if (impl_->last_sample && impl_->last_sample->isEqualTo(p)) { point = p; return kNoChange; }
    impl_->last_sample = p;
    point = p;
    return kNormal;
}

AcEdJig::DragStatus AcEdJig::acquirePoint(AcGePoint3d& point, const AcGePoint3d&) { return acquirePoint(point); }

AcEdJig::DragStatus AcEdJig::acquireAngle(double& angle, const AcGePoint3d& base) {
    if (impl_->input == Impl::Input::Number) {
        double v = impl_->number * std::numbers::pi / 180.0;
        if (impl_->last_number && *impl_->last_number == v) { angle = v; return kNoChange; }
        impl_->last_number = v;
        angle = v;
        return kNormal;
    }
    AcGePoint3d p;
    DragStatus st = acquirePoint(p);
    AcGeVector3d d = p - base;
    double a = std::atan2(d.y, d.x);
    if (a < 0) a += 2 * std::numbers::pi;
    angle = a;
    return st;
}

AcEdJig::DragStatus AcEdJig::acquireAngle(double& angle) { return acquireAngle(angle, last_point()); }

AcEdJig::DragStatus AcEdJig::acquireDist(double& dist, const AcGePoint3d& base) {
    if (impl_->input == Impl::Input::Number) {
        double v = impl_->number;
        if (impl_->last_number && *impl_->last_number == v) { dist = v; return kNoChange; }
        impl_->last_number = v;
        dist = v;
        return kNormal;
    }
    AcGePoint3d p;
    DragStatus st = acquirePoint(p);
    dist = p.distanceTo(base);
    return st;
}

AcEdJig::DragStatus AcEdJig::acquireDist(double& dist) { return acquireDist(dist, last_point()); }

AcEdJig::DragStatus AcEdJig::drag() {
    auto kws = parse_keywords(keywords_);
    std::wstring prompt = prompt_;
    for (;;) {
        Answer a = read_answer(prompt, /*allow_move=*/true);
        if (a.kind == Answer::Cancel || a.kind == Answer::Failed) return kCancel;
        std::wstring t = trim(a.text);
        if (a.kind == Answer::Move) {
            AcGePoint3d p;
            if (!parse_point(t, nullptr, p)) {
                if (!reject_input(a, L"Invalid point: " + t)) return kCancel;
                continue;
            }
            p = curDoc() ? curDoc()->inputPointManager()->host_filter(curDoc(), p, /*picked=*/false) : p;
            impl_->input = Impl::Input::Point;
            impl_->cursor = p;
            if (sampler() == kNormal) update();
            continue;
        }
        if (t.empty()) {
            if (controls_ & kNullResponseAccepted) return kNull;
            if (!reject_input(a, L"A point is required.")) return kCancel;
            continue;
        }
        if (const Keyword* k = match_keyword(kws, t)) {
            state().last_input = k->global;
            for (size_t i = 0; i < kws.size(); ++i)
                if (&kws[i] == k) return static_cast<DragStatus>(kKW1 + static_cast<int>(i));
        }
        double v;
        AcGePoint3d p;
        if (parse_real(t, v)) {
            if (((controls_ & kNoZeroResponseAccepted) && v == 0) || ((controls_ & kNoNegativeResponseAccepted) && v < 0)) {
                if (!reject_input(a, v == 0 ? L"Value must be nonzero." : L"Value must be positive.")) return kCancel;
                continue;
            }
            impl_->input = Impl::Input::Number;
            impl_->number = v;
        } else if (parse_point(t, nullptr, p)) {
            p = curDoc() ? curDoc()->inputPointManager()->host_filter(curDoc(), p, /*picked=*/true) : p;
            impl_->input = Impl::Input::Point;
            impl_->cursor = p;
        } else if (controls_ & kAcceptOtherInputString) {
            state().last_input = t;
            return kOther;
        } else {
            if (!reject_input(a, L"Invalid point: " + t)) return kCancel;
            continue;
        }
        DragStatus st = sampler();
        if (st == kOther) {
            if (!reject_input(a, L"This input is not accepted here: " + t)) return kCancel;
            continue;
        }
        if (st == kNormal || st == kNoChange) {
            update();
            if (impl_->input == Impl::Input::Point && !(controls_ & kDontUpdateLastPoint)) set_last_point(impl_->cursor);
            return kNormal;
        }
        return st;
    }
}

Acad::ErrorStatus AcEdInputPointFilter::processInputPoint(const AcEdInputPoint&, AcEdInputPointFilterResult&) {
    return Acad::eOk;
}

Acad::ErrorStatus AcEdInputPointManager::registerPointFilter(AcEdInputPointFilter* filter) {
    if (!filter) return Acad::eInvalidInput;
    if (filter_ && filter_ != filter) {
        if (filter_->revokeInputFilter(filter) != filter) return Acad::eIllegalReplacement;
    }
    filter_ = filter;
    return Acad::eOk;
}

Acad::ErrorStatus AcEdInputPointManager::revokePointFilter() {
    if (!filter_) return Acad::eNotApplicable;
    filter_ = nullptr;
    return Acad::eOk;
}

AcGePoint3d AcEdInputPointManager::host_filter(AcApDocument* doc, const AcGePoint3d& p, bool picked) {
    if (!filter_) return p;
    AcEdInputPoint in(doc, p, picked);
    AcEdInputPointFilterResult out;
    if (filter_->processInputPoint(in, out) != Acad::eOk) return p;
    if (!out.newTooltipString().empty()) print_line(L"[" + out.newTooltipString() + L"]");
    return out.point_changed() ? out.newPoint() : p;
}

int acedGrRead(int, int* type, resbuf* result) {
    if (!type || !result) return RTERROR;
    for (;;) {
        Answer a = read_answer(L"", /*allow_move=*/true);
        if (a.kind == Answer::Cancel) return RTCAN;
        if (a.kind == Answer::Failed) return RTERROR;
        std::wstring t = trim(a.text);
        AcGePoint3d p;
        if (a.kind == Answer::Move || (!t.empty() && parse_point(t, nullptr, p))) {
            if (a.kind == Answer::Move && !parse_point(t, nullptr, p)) {
                if (!reject_input(a, L"Invalid point: " + t)) return RTERROR;
                continue;
            }
            bool picked = a.kind != Answer::Move;
            if (curDoc()) p = curDoc()->inputPointManager()->host_filter(curDoc(), p, picked);
            *type = picked ? 3 : 5;
            result->restype = RT3DPOINT;
            asAdsPoint(p, result->resval.rpoint);
            if (picked) set_last_point(p);
            return RTNORM;
        }
        if (t.empty()) {
            *type = 25;   // the right button: Enter
            result->restype = RTSHORT;
            result->resval.rint = 0;
            return RTNORM;
        }
        *type = 2;
        result->restype = RTSHORT;
        result->resval.rint = static_cast<short>(t[0]);
        return RTNORM;
    }
}
