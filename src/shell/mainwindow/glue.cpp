/*
 * Decides whether one rectangle lies against an edge of another, then collects by a recursive
 * depth-first walk every candidate reachable from main through a chain of touching rectangles. The
 * visited flags make each candidate appear at most once, in the order it was first reached.
 */
#include "glue.h"

#include <cstdlib>

namespace orva3::shell {

// Rectangles as left, top, width and height, the way the touch rules are stated.
bool Touches(const QRect &w, const QRect &r)
{
    const int dx = std::abs(w.left() - r.left());
    const int dy = std::abs(w.top() - r.top());
    // Example: r at (0,0) sized 100×50 and w at (20,51): dx is 20 < 103 and |51 − 50| = 1 < 3, so
    // w lies below r. The overlap test uses only r's width or height.
    if (dx < r.width() + 3 && std::abs(w.top() - (r.top() + r.height())) < 3)
        return true; // below
    if (dx < r.width() + 3 && std::abs(w.top() + w.height() - r.top()) < 3)
        return true; // above
    if (dy < r.height() + 3 && std::abs(w.left() + w.width() - r.left()) < 3)
        return true;                                                               // left of
    return dy < r.height() + 3 && std::abs(w.left() - (r.left() + r.width())) < 3; // right of
}

namespace {
void visit(const QRect &ref, const QList<QRect> &candidates, QList<bool> &visited, QList<int> &found)
{
    for (int i = 0; i < candidates.size(); ++i) {
        // The visited flags stop the recursion from coming back to a rectangle, which also bounds
        // its depth by the number of candidates.
        if (visited[i] || !Touches(candidates[i], ref))
            continue;
        visited[i] = true;
        found << i;
        visit(candidates[i], candidates, visited, found);
    }
}
} // namespace

QList<int> ConnectedTo(const QRect &main, const QList<QRect> &candidates)
{
    // main itself is not among the candidates, so it never shows up in the result.
    QList<bool> visited(candidates.size(), false);
    QList<int> found;
    visit(main, candidates, visited, found);
    return found;
}

} // namespace orva3::shell
