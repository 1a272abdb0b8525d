#pragma once
// The kernel's genetic search: genes, individuals that own one gene per position, and a population
// that owns its individuals, keeps them best first and runs one generation of crossover and
// mutation at a time. What a gene means, how an individual is judged and how it mutates belong to
// the caller's subclasses; the population orders only by their IsBetter and IsWorse.
#include "nexcore/tpdlist.h"
#include "nexcore/tsptable.h"

#include <cstdint>
#include <random>

/// One gene. Subclasses carry the value and copy it in Clone.
class TGAGene {
public:
    TGAGene() = default;
    TGAGene(const TGAGene&) = default;
    TGAGene& operator=(const TGAGene&) = default;
    virtual ~TGAGene() = default;
    /// A new gene equal to this one; the caller owns it.
    virtual TGAGene* Clone() const { return new TGAGene(*this); }

    /// Genes keep their positions when a table of them is sorted.
    bool operator>(const TGAGene&) const { return false; }
    bool operator<(const TGAGene&) const { return false; }
};

/// An individual: an owning table of genes, gene i at position i.
class TGAIndividual : public TSPTable<TGAGene> {
public:
    TGAIndividual() : TSPTable<TGAGene>(0, 10) {}
    ~TGAIndividual() override = default;

    /// A new individual of the same kind with no genes; the caller owns it.
    virtual TGAIndividual* Create() = 0;
    /// Computes what IsBetter and IsWorse compare.
    virtual void Evaluate() = 0;
    /// A new, evaluated individual made from this one; the caller owns it.
    virtual TGAIndividual* Mutate() = 0;
    /// Crossover: a new individual (from Create, not evaluated) whose genes are clones of this
    /// one's up to a cut position drawn from `random` and of `other`'s from there on (one cut, at
    /// least one gene from each parent when both have two or more). Positions that only one parent
    /// has are cloned from that parent.
    virtual TGAIndividual* Multiply(TGAIndividual& other, std::mt19937& random);
    /// True when this individual goes before `other`.
    virtual bool IsBetter(const TGAIndividual& other) const = 0;
    /// True when this individual goes after `other`.
    virtual bool IsWorse(const TGAIndividual& other) const = 0;

    /// Individuals keep their places when a list of them is sorted by the objects' order.
    bool operator>(const TGAIndividual&) const { return false; }
    bool operator<(const TGAIndividual&) const { return false; }
};

/// The population: an owning list of evaluated individuals, best first, with a maximum size, a
/// mutation ratio, a generation counter and the random generator of its generations.
class TGAPopulation : public TPDList<TGAIndividual> {
public:
    /// The seed of a new population's generator (std::mt19937's own default).
    static constexpr std::uint32_t kDefaultSeed = 5489u;

    TGAPopulation() : TPDList<TGAIndividual>(0) {}
    ~TGAPopulation() override = default;

    /// At most `n` individuals are kept (0: no limit).
    void SetMaxNum(int n) { m_maxNum = n < 0 ? 0 : n; }
    int GetMaxNum() const { return m_maxNum; }
    /// Mutations per generation, in percent of the maximum size.
    void SetMutationRatio(int percent) { m_mutationRatio = percent < 0 ? 0 : percent; }
    int GetMutationRatio() const { return m_mutationRatio; }
    int GetGeneration() const { return m_generation; }
    void SetGeneration(int generation) { m_generation = generation; }
    /// Restarts the generator: two populations seeded alike and fed alike evolve alike.
    void SetSeed(std::uint32_t seed) { m_random.seed(seed); }
    std::mt19937& Random() { return m_random; }

    /// Takes `individual` (evaluated) into the population at its place in the order: before the
    /// first individual it is better than, after those it ties with. When the population then
    /// holds more than the maximum size, the last one is deleted (it may be the new one). Returns
    /// the new individual's index, or -1 when it was not kept. Null is ignored (-1).
    std::int32_t Append(TGAIndividual* individual);

    /// Whether a generation may go on; checked before each child is evaluated.
    virtual bool CanContinue() { return true; }
    /// Called once after each child of a generation is evaluated.
    virtual void StepProgress() {}
    /// The number of children one generation evaluates: one crossover child per individual and
    /// maximum size x mutation ratio / 100 mutants.
    std::int32_t ChildrenPerGeneration() const;

    /// One generation: for every individual in order a crossover child with a partner chosen by a
    /// tournament of two, then the mutants of individuals chosen likewise; each child evaluated,
    /// then StepProgress. The children then join the population in order (Append) and the
    /// generation counter goes up by one. When CanContinue turns false before a child, the
    /// generation is abandoned: the children made so far are deleted, the population and the
    /// counter stay as they were, and the result is false. An empty population only counts the
    /// generation.
    virtual bool Evolve();

private:
    /// Index of the better of two individuals drawn at random.
    std::int32_t Tournament();

    int m_maxNum = 100;
    int m_mutationRatio = 10;
    int m_generation = 0;
    std::mt19937 m_random{kDefaultSeed};
};
