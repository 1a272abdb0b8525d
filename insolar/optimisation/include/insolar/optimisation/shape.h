#pragma once
// A candidate of the envelope search: one level per unit (a gene holds its level alive through
// the level's reference count), judged by the windows it leaves their sunlight, the windows it
// makes worse, its floor-area ratio and the evenness of its heights. Candidates reach the search
// (levels, windows, settings, random generator) through the current search.
#include "insolar/optimisation/shaper.h"

#include "nexcore/genetic.h"

/// A gene: the level of one unit.
class TShapeGene : public TGAGene {
public:
    /// The level of unit `unit` for height `height` (found or made by the unit's group).
    TShapeGene(std::int32_t unit, double height);
    explicit TShapeGene(TShapeGeneDesc* desc);
    TShapeGene(const TShapeGene& other);
    TShapeGene& operator=(const TShapeGene&) = delete;
    ~TShapeGene() override;
    TGAGene* Clone() const override { return new TShapeGene(*this); }

    double Height() const { return m_desc->m_height; }

    TShapeGeneDesc* m_desc;
};

class TShape : public TGAIndividual {
public:
    TShape() = default;

    TGAIndividual* Create() override { return new TShape; }
    /// Volume, floor-area ratio, height deviation, satisfied and worsened windows.
    void Evaluate() override;
    /// A new, evaluated candidate: each gene kept, or in 8 of 100 draws moved by a random whole
    /// number of floors (clamped to its unit's range by the unit's group).
    TGAIndividual* Mutate() override;
    /// True when `other` is worse than this candidate.
    bool IsBetter(const TGAIndividual& other) const override;
    /// The search's order: fewer worsened windows, then more satisfied ones, then a higher
    /// floor-area ratio (within 0.01 equal), then more even heights; with the ratio limited to a
    /// range, a ratio inside it (or nearer its middle) first. Any other ratio mode: false.
    bool IsWorse(const TGAIndividual& other) const override;

    /// Merges into `out` the shadow that each gene's level casts on window `window`.
    void CollectShadows(std::int32_t window, TTimeList& out);
    /// Gene `unit`.
    TShapeGene& Gene(std::int32_t unit) { return *static_cast<TShapeGene*>((*this)[unit]); }

    double m_volume = 0;
    double m_ratio = 0;
    double m_deviation = 0;
    int m_satisfied = 0;
    int m_worsened = 0;
};
