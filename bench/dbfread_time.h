#pragma once
// dbfread's time to read every record of a table, the peer figure the dBASE benchmarks print.
#include <cstdio>
#include <string>

namespace bench {

/// dbfread reading every record of `path` with GBK text, best of three, in milliseconds (-1 when
/// /usr/bin/python3 or dbfread is missing).
inline double dbfread_ms(const std::string& path) {
    const std::string cmd = "/usr/bin/python3 -c \"import sys,time\nfrom dbfread import DBF\nbest=1e9\n"
                            "for _ in range(3):\n t=time.perf_counter(); n=sum(1 for r in DBF(sys.argv[1], encoding='gbk'))\n"
                            " best=min(best,time.perf_counter()-t)\nprint(best*1000)\" '" + path + "' 2>/dev/null";
    FILE* p = ::popen(cmd.c_str(), "r");
    if (!p) return -1;
    double ms = -1;
    if (std::fscanf(p, "%lf", &ms) != 1) ms = -1;
    ::pclose(p);
    return ms;
}

}  // namespace bench
