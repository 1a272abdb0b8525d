// The kernel's genetic search on a toy problem whose best answer is known: individuals of digit
// genes judged by their sum. Ordered insertion and the size limit, one-cut crossover, the count of
// evaluated children, an abandoned generation, and reproducibility under one seed.
#include "nexcore/genetic.h"

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

namespace {

struct Digit : TGAGene {
    explicit Digit(int v) : value(v) {}
    TGAGene* Clone() const override { return new Digit(value); }
    int value;
};

/// Bigger sums are better; `evaluations` counts every Evaluate across all individuals.
struct Digits : TGAIndividual {
    static inline int evaluations = 0;
    static Digits* of(const std::vector<int>& values) {
        auto* d = new Digits;
        for (int v : values) d->AddTail(new Digit(v));
        d->Evaluate();
        return d;
    }
    TGAIndividual* Create() override { return new Digits; }
    void Evaluate() override {
        ++evaluations;
        sum = 0;
        for (std::int32_t i = 0; i < GetLength(); ++i) sum += value(i);
    }
    TGAIndividual* Mutate() override {
        auto* d = new Digits;
        for (std::int32_t i = 0; i < GetLength(); ++i) d->AddTail(new Digit(i == 0 ? (value(0) + 1) % 10 : value(i)));
        d->Evaluate();
        return d;
    }
    bool IsBetter(const TGAIndividual& other) const override { return other.IsWorse(*this); }
    bool IsWorse(const TGAIndividual& other) const override { return sum < static_cast<const Digits&>(other).sum; }
    int value(std::int32_t i) const { return static_cast<const Digit*>(GetAt(i))->value; }
    std::vector<int> values() const {
        std::vector<int> v;
        for (std::int32_t i = 0; i < GetLength(); ++i) v.push_back(value(i));
        return v;
    }
    int sum = 0;
};

/// A population that counts its progress steps and stops after `stop_after` of them.
struct Counting : TGAPopulation {
    bool CanContinue() override { return stop_after < 0 || steps < stop_after; }
    void StepProgress() override { ++steps; }
    int steps = 0;
    int stop_after = -1;
};

std::vector<int> sums(TGAPopulation& p) {
    std::vector<int> out;
    for (std::int32_t i = 0; i < p.GetLength(); ++i) out.push_back(static_cast<Digits*>(p[i])->sum);
    return out;
}

std::vector<std::vector<int>> genomes(TGAPopulation& p) {
    std::vector<std::vector<int>> out;
    for (std::int32_t i = 0; i < p.GetLength(); ++i) out.push_back(static_cast<Digits*>(p[i])->values());
    return out;
}

TEST(GeneticPopulation, AppendKeepsTheBestFirstTiesInArrivalOrderAndDropsTheWorstBeyondTheLimit) {
    Counting p;
    p.SetMaxNum(3);
    EXPECT_EQ(p.Append(nullptr), -1);
    EXPECT_EQ(p.Append(Digits::of({1})), 0);
    EXPECT_EQ(p.Append(Digits::of({5})), 0);
    Digits* tie = Digits::of({5});
    EXPECT_EQ(p.Append(tie), 1) << "a tie goes after the one already there";
    EXPECT_EQ(p[1], tie);
    EXPECT_EQ(sums(p), (std::vector<int>{5, 5, 1}));
    EXPECT_EQ(p.Append(Digits::of({3})), 2) << "the 1 is dropped";
    EXPECT_EQ(sums(p), (std::vector<int>{5, 5, 3}));
    EXPECT_EQ(p.Append(Digits::of({0})), -1) << "worse than all: not kept";
    EXPECT_EQ(sums(p), (std::vector<int>{5, 5, 3}));
}

TEST(GeneticIndividual, MultiplyCutsOnceWithAtLeastOneGeneFromEachParent) {
    std::mt19937 random(7);
    std::unique_ptr<Digits> a(Digits::of({1, 1, 1, 1, 1})), b(Digits::of({2, 2, 2, 2, 2}));
    for (int round = 0; round < 200; ++round) {
        std::unique_ptr<TGAIndividual> child(a->Multiply(*b, random));
        const std::vector<int> v = static_cast<Digits*>(child.get())->values();
        ASSERT_EQ(v.size(), 5u);
        const auto cut = std::find(v.begin(), v.end(), 2) - v.begin();
        EXPECT_GE(cut, 1);
        EXPECT_LE(cut, 4);
        for (std::size_t k = 0; k < v.size(); ++k) EXPECT_EQ(v[k], static_cast<int>(k) < cut ? 1 : 2);
    }
    // Parents of different lengths: the longer one fills the positions the other lacks.
    std::unique_ptr<Digits> s(Digits::of({3})), l(Digits::of({4, 4, 4}));
    std::unique_ptr<TGAIndividual> c(s->Multiply(*l, random));
    const std::vector<int> v = static_cast<Digits*>(c.get())->values();
    ASSERT_EQ(v.size(), 3u);
    EXPECT_EQ(v[1], 4);
    EXPECT_EQ(v[2], 4);
}

TEST(GeneticPopulation, AGenerationEvaluatesItsChildrenStepsOnceEachAndKeepsTheLimit) {
    Counting p;
    p.SetMaxNum(6);
    p.SetMutationRatio(50);
    for (int k = 0; k < 4; ++k) p.Append(Digits::of({k, 0, 0, 9 - k}));
    ASSERT_EQ(p.ChildrenPerGeneration(), 4 + 3);
    const int before = Digits::evaluations;
    ASSERT_TRUE(p.Evolve());
    EXPECT_EQ(p.steps, 7);
    EXPECT_EQ(Digits::evaluations - before, 7);
    EXPECT_EQ(p.GetGeneration(), 1);
    EXPECT_EQ(p.GetLength(), 6);
    const std::vector<int> s = sums(p);
    EXPECT_TRUE(std::is_sorted(s.rbegin(), s.rend())) << "best first";

    // The search climbs to the best it can reach and never loses its best: mutation raises only the
    // first digit and the middle ones stay 0, so 9 first (mutants) joined by crossover with 9 last
    // (the first individual) gives 18.
    p.SetMaxNum(20);
    p.SetMutationRatio(100);
    int best = s.front();
    for (int g = 0; g < 60; ++g) {
        ASSERT_TRUE(p.Evolve());
        const int now = sums(p).front();
        EXPECT_GE(now, best);
        best = now;
    }
    EXPECT_EQ(p.GetGeneration(), 61);
    EXPECT_EQ(best, 18);
}

TEST(GeneticPopulation, AnAbandonedGenerationLeavesPopulationAndCounter) {
    Counting p;
    p.SetMaxNum(8);
    for (int k = 0; k < 5; ++k) p.Append(Digits::of({k, k}));
    const auto before = genomes(p);
    p.stop_after = 3;
    EXPECT_FALSE(p.Evolve());
    EXPECT_EQ(p.steps, 3);
    EXPECT_EQ(genomes(p), before);
    EXPECT_EQ(p.GetGeneration(), 0);

    Counting empty;
    EXPECT_TRUE(empty.Evolve()) << "nothing to breed: only the counter moves";
    EXPECT_EQ(empty.GetGeneration(), 1);
}

TEST(GeneticPopulation, OneSeedGivesOneHistory) {
    auto run = [](std::uint32_t seed) {
        Counting p;
        p.SetSeed(seed);
        p.SetMaxNum(10);
        p.SetMutationRatio(100);
        for (int k = 0; k < 6; ++k) p.Append(Digits::of({k % 3, (k * 7) % 10, 0, k}));
        for (int g = 0; g < 5; ++g) p.Evolve();
        return genomes(p);
    };
    EXPECT_EQ(run(11), run(11));
    bool differs = false;   // the draws matter: some other seed takes another path
    for (std::uint32_t seed = 12; seed < 17 && !differs; ++seed) differs = run(seed) != run(11);
    EXPECT_TRUE(differs);
}

}  // namespace
