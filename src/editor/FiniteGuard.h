#pragma once
// Keeps numbers that are not finite out of the project. A project file cannot hold them, so
// one that got in would make every later save fail; the editor asks this before it lets an
// edit's result become the project.

#include "model/Project.h"

namespace pelmora {

class FiniteGuard {
public:
    // True when `after` holds no number that is infinite or not a number, given that `before`
    // holds none. Only what `after` does not share with `before` is looked at, so an edit of
    // one clip costs that clip (and a look at the lists' element addresses), not the project.
    static bool admits(const Project& before, const Project& after);
    // The whole project looked at.
    static bool admits(const Project& project);
};

}  // namespace pelmora
