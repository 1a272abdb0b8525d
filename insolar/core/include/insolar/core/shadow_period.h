#pragma once
// The place, period and test height that a cached model shadow was computed for: a cache is used
// again only for the same key.

struct TShadowPeriod {
    double Longitude = 0;
    double Latitude = 0;
    double Declination = 0;
    int StartMinute = 0;
    int EndMinute = 0;
    int Step = 0;
    double Height = 0;

    /// Same place, declination and time steps (exactly) and heights within `heightTolerance`.
    bool Matches(const TShadowPeriod& other, double heightTolerance) const;
};
