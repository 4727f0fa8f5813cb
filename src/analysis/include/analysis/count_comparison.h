#pragma once

#include "model/marker_store.h"

#include <QPoint>
#include <QRect>

#include <array>
#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace spotra {

// How well one count of a picture agrees with another of the same picture, for one class or in
// total: the markers of the count being checked ("window") and of the reference, and how many of
// them were paired.
struct AgreementCounts {
    int window = 0;
    int reference = 0;
    int matched = 0;

    // In the reference, not paired.
    int missed() const { return reference - matched; }
    // In the window, not paired.
    int extra() const { return window - matched; }
    // matched / window; nothing where the window holds no marker.
    std::optional<double> precision() const;
    // matched / reference; nothing where the reference holds no marker.
    std::optional<double> recall() const;
    // The harmonic mean of precision and recall; nothing where either is nothing or both are 0.
    std::optional<double> f1() const;

    AgreementCounts &operator+=(const AgreementCounts &other);
    friend bool operator==(const AgreementCounts &, const AgreementCounts &) = default;
};

// One reference marker paired with one window marker of the same class, by their indices into the
// two lists the comparison was given.
struct MatchedPair {
    int reference;
    int window;
    double distance;
};

// The whole answer of one comparison.
struct CountComparisonResult {
    double radius = 0;
    std::array<AgreementCounts, MarkerClassCount> classes{};
    std::vector<MatchedPair> pairs;
    // Indices into the reference of the markers left unpaired, ascending.
    std::vector<int> missed;
    // Indices into the window's list of the markers left unpaired, ascending.
    std::vector<int> extra;

    // The sums over the classes.
    AgreementCounts total() const;
};

// The largest radius a comparison takes: pairs are looked for around every marker, so a radius far
// beyond any marker makes every marker a neighbour of every other.
inline constexpr double MaxComparisonRadius = 1000;

// What a long comparison is told and tells while it runs (all optional).
struct ComparisonControl {
    // Set from another thread to stop: the call under way then throws ComparisonCancelled, and the
    // comparison it was working on is of no further use.
    const std::atomic<bool> *cancel = nullptr;
    // How many of the markers' points are matched, of how many; called now and then on the
    // working thread.
    std::function<void(std::int64_t done, std::int64_t total)> progress;
    // The links between markers one call may look at before it stops matching (negative: no limit).
    // The groups left then keep the pairs they had, less those of markers gone, and the
    // comparison is no longer complete: it tells the markers as they are, but not the best pairing.
    std::int64_t linkLimit = -1;
};

// Thrown by a comparison that was told to stop.
class ComparisonCancelled : public std::exception {
public:
    const char *what() const noexcept override { return "comparison cancelled"; }
};

// The comparison rule. Within each class a reference marker and a window marker may be paired when
// their centres lie at most radius apart (Euclidean, in picture pixels, the radius included); each
// marker is paired at most once; among all sets of pairs with the largest number of pairs the one
// with the smallest total distance is taken. The radius is limited to 0..MaxComparisonRadius.
// Distances are summed in whole units of 2^-32 pixel (coarser only where a group of markers that
// reach each other holds millions of pairs), so pairings whose totals differ by less than that count
// as equal. Among equal pairings the one taken depends only on the two lists, never on chance or
// timing: the same counts always give the same pairs.
CountComparisonResult compareCounts(const std::vector<MarkerCentre> &reference,
                                    const std::vector<MarkerCentre> &window, double radius,
                                    const ComparisonControl *control = nullptr);

// A comparison that is kept up to date while the window's markers change. It matches the markers
// by groups that can reach each other within the radius, so a change of a few markers matches only
// their neighbourhood again; the others keep their pairs, which stay optimal.
class CountComparison {
public:
    CountComparison(std::vector<MarkerCentre> reference, double radius);
    ~CountComparison();
    CountComparison(const CountComparison &) = delete;
    CountComparison &operator=(const CountComparison &) = delete;

    // The window's markers are now these. Only the markers that differ from the last call, and the
    // ones that can reach them, are matched again. Returns the rectangle of picture coordinates
    // whose rings and lines may have changed (empty when nothing did; with a control whose link
    // limit was reached, only the changed markers' points: ask isComplete()).
    QRect setWindowMarkers(const std::vector<MarkerCentre> &window, const ComparisonControl *control = nullptr);
    // Matches everything again at this radius (limited to 0..MaxComparisonRadius).
    void setRadius(double radius, const ComparisonControl *control = nullptr);
    // False once a call stopped at its control's link limit: some groups then keep pairs that may
    // no longer be the best (or markers unpaired that could be paired).
    bool isComplete() const { return m_complete; }

    double radius() const;
    const std::vector<MarkerCentre> &reference() const;
    const AgreementCounts &counts(MarkerClass c) const;
    AgreementCounts total() const;

    // What the picture shows: every pair as the two centres, every unpaired reference marker and
    // every unpaired window marker. Markers at the same point of the same class are told once with
    // how many of them there are.
    void forEachPair(const std::function<void(MarkerClass, QPoint reference, QPoint window, int n)> &fn) const;
    void forEachMissed(const std::function<void(MarkerClass, QPoint, int n)> &fn) const;
    void forEachExtra(const std::function<void(MarkerClass, QPoint, int n)> &fn) const;

    // The answer with the markers' indices, as compareCounts() gives it.
    CountComparisonResult result() const;

private:
    class ClassMatching;
    std::vector<MarkerCentre> m_reference;
    std::vector<MarkerCentre> m_window;
    double m_radius;
    std::array<std::unique_ptr<ClassMatching>, MarkerClassCount> m_classes;
    std::array<AgreementCounts, MarkerClassCount> m_counts{};
    bool m_complete = true;
};

} // namespace spotra
