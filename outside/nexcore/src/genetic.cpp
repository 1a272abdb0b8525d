// Crossover, ordered insertion and the generation step of the kernel's genetic search.
#include "nexcore/genetic.h"

#include <algorithm>
#include <memory>
#include <vector>

TGAIndividual* TGAIndividual::Multiply(TGAIndividual& other, std::mt19937& random) {
    TGAIndividual* child = Create();
    const std::int32_t n = std::max(GetLength(), other.GetLength());
    const std::int32_t common = std::min(GetLength(), other.GetLength());
    std::int32_t cut = 0;
    // With at least two common genes, the cut falls in 1..common-1, so each parent gives at least
    // one gene of the common part; with one common gene the cut is 0 or 1, and with none it is 0.
    if (common >= 2) cut = std::uniform_int_distribution<std::int32_t>(1, common - 1)(random);
    else if (common == 1) cut = std::uniform_int_distribution<std::int32_t>(0, 1)(random);
    for (std::int32_t k = 0; k < n; ++k) {
        // Genes before the cut come from this individual and the rest from other, but where one
        // parent is too short the other fills in. With lengths 5 and 3 and a cut of 2, positions
        // 0, 1, 3 and 4 come from this and position 2 from other.
        TGAIndividual& from = (k < cut || k >= other.GetLength()) && k < GetLength() ? *this : other;
        TGAGene* gene = from[k];
        // Each gene is cloned into the child, and null genes stay null.
        child->AddTail(gene ? gene->Clone() : nullptr);
    }
    return child;
}

std::int32_t TGAPopulation::Append(TGAIndividual* individual) {
    if (!individual) return -1;
    std::int32_t index = 0;
    MoveToFirst();
    while (!IsOut()) {
        TGAIndividual* here = GetCurData();
        // Insertion happens before the first member the newcomer beats, so the list stays
        // best-first and an equal newcomer lands after existing equals.
        if (here && individual->IsBetter(*here)) break;
        MoveToNext();
        ++index;
    }
    InsertCur(individual);   // before the current item, or at the end when there is none
    // When over the cap, the worst individual is dropped; if that was the newcomer itself, its
    // index is at least m_maxNum and -1 is returned.
    if (m_maxNum > 0 && GetLength() > m_maxNum) {
        MoveToLast();
        DelCur();
        if (index >= m_maxNum) return -1;
    }
    return index;
}

std::int32_t TGAPopulation::ChildrenPerGeneration() const {
    // The product is done in long long so it cannot overflow int; with a population of 40,
    // m_maxNum 50 and ratio 20, this gives 40 + 10 = 50.
    return GetLength() + static_cast<std::int32_t>(static_cast<long long>(m_maxNum) * m_mutationRatio / 100);
}

std::int32_t TGAPopulation::Tournament() {
    // Needs at least one member, because an empty population would make the range 0..-1.
    std::uniform_int_distribution<std::int32_t> pick(0, GetLength() - 1);
    const std::int32_t a = pick(m_random), b = pick(m_random);
    TGAIndividual* x = (*this)[a];
    TGAIndividual* y = (*this)[b];
    // Picks may repeat, and a tie or a null member keeps a.
    if (x && y && y->IsBetter(*x)) return b;
    return a;
}

bool TGAPopulation::Evolve() {
    const std::int32_t size = GetLength();
    if (size == 0) {
        ++m_generation;
        return true;
    }
    std::vector<std::unique_ptr<TGAIndividual>> children;
    const std::int32_t mutants = static_cast<std::int32_t>(static_cast<long long>(m_maxNum) * m_mutationRatio / 100);
    children.reserve(static_cast<std::size_t>(size + mutants));
    for (std::int32_t k = 0; k < size + mutants; ++k) {
        // On abort, the population and generation count stay unchanged.
        if (!CanContinue()) return false;   // the children made so far go with the vector
        // The first size children cross each member with a tournament winner; the rest are mutants
        // of tournament winners.
        if (k < size) {
            TGAIndividual* parent = (*this)[k];
            TGAIndividual* partner = (*this)[Tournament()];
            if (!parent || !partner) continue;
            std::unique_ptr<TGAIndividual> child(parent->Multiply(*partner, m_random));
            // Children are evaluated before Append, which ranks them with IsBetter.
            child->Evaluate();
            children.push_back(std::move(child));
        } else {
            TGAIndividual* parent = (*this)[Tournament()];
            if (!parent) continue;
            children.emplace_back(parent->Mutate());
        }
        StepProgress();
    }
    // Children join only after all are made, so the tournaments drew from the old population;
    // Append takes ownership and may drop the weakest.
    for (auto& child : children) Append(child.release());
    ++m_generation;
    return true;
}
