#pragma once
// A render module of the tests' own: the test program exports avApiEntryPoint (render_client_test.cpp),
// which records every call's operation and list as tokens and answers what the test set up.
#include "platform/host/render_api.h"
#include "platform/win/codepage.h"

#include <cstdio>
#include <string>
#include <vector>

namespace render_test {

using Tokens = std::vector<std::string>;

/// A chain as tokens: "N" for a text, 0.5 for a real, s3 for a short, (1,0,0) for a point,
/// ( and ) around a nested list, nil.
inline Tokens tokens(const resbuf* rb) {
    Tokens out;
    char buf[128];
    for (; rb; rb = rb->rbnext) {
        switch (rb->restype) {
        case RTSTR: out.push_back("\"" + platform::win::narrow(rb->resval.rstring ? rb->resval.rstring : L"") + "\""); break;
        case RTREAL: std::snprintf(buf, sizeof buf, "%g", rb->resval.rreal); out.push_back(buf); break;
        case RTSHORT: out.push_back("s" + std::to_string(rb->resval.rint)); break;
        case RT3DPOINT:
            std::snprintf(buf, sizeof buf, "(%g,%g,%g)", rb->resval.rpoint[0], rb->resval.rpoint[1], rb->resval.rpoint[2]);
            out.push_back(buf);
            break;
        case RTLB: out.push_back("("); break;
        case RTLE: out.push_back(")"); break;
        case RTNIL: out.push_back("nil"); break;
        case RTPICKS:
            std::snprintf(buf, sizeof buf, "picks:%lx:%lx", static_cast<long>(rb->resval.rlname[0]),
                          static_cast<long>(rb->resval.rlname[1]));
            out.push_back(buf);
            break;
        case RTENAME:
            std::snprintf(buf, sizeof buf, "ename:%lx:%lx", static_cast<long>(rb->resval.rlname[0]),
                          static_cast<long>(rb->resval.rlname[1]));
            out.push_back(buf);
            break;
        default: out.push_back("?" + std::to_string(rb->restype)); break;
        }
    }
    return out;
}

/// What the module was sent, and what it answers next.
struct Recorder {
    struct Call {
        int operation;
        Tokens list;
    };
    std::vector<Call> calls;
    int result = 0;
    resbuf* answer = nullptr;   // handed out (a copy) with every call
    void reset() {
        calls.clear();
        result = 0;
        acutRelRb(answer);
        answer = nullptr;
    }
};
inline Recorder g_recorder;

}  // namespace render_test
