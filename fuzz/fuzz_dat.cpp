// Reads arbitrary bytes as an item-type data file in the layout the first byte
// chooses: no crash, hang, read past the bytes or allocation beyond what the
// bytes can describe, only the readers' exceptions. Whatever was read holds
// grids that drawing can index.
#include "appearancelayout.h"
#include "fuzzcheck.h"

#include <client/animator.h>
#include <client/thingtypemanager.h>
#include <framework/core/filestream.h>
#include <framework/stdext/exception.h>

#include <string>

namespace {

// Takes the dimensions first, then the sprite list, then the animator, since the later checks
// build indexes from the earlier values.
void checkGroup(const FrameGroup& group)
{
    check(group.getWidth() >= 1 && group.getWidth() <= 32, "width");
    check(group.getHeight() >= 1 && group.getHeight() <= 32, "height");
    check(group.getLayers() >= 1 && group.getNumPatternX() >= 1 && group.getNumPatternY() >= 1 &&
              group.getNumPatternZ() >= 1 && group.getAnimationPhases() >= 1,
          "dimensions");
    const std::size_t sprites = group.getSprites().size();
    check(sprites <= 4096, "sprite count");
    // The highest value of every coordinate gives the last cell of the grid. With 12 sprites that
    // cell has to be index 11: a larger one would let drawing index past the list, a smaller one
    // would leave sprites over.
    const int last = group.getSpriteIndex(group.getWidth() - 1, group.getHeight() - 1, group.getLayers() - 1,
                                          group.getNumPatternX() - 1, group.getNumPatternY() - 1,
                                          group.getNumPatternZ() - 1, group.getAnimationPhases() - 1);
    // The sign test has to come first: -1 cast to size_t and raised by one wraps to 0, which would
    // match an empty sprite list.
    check(last >= 0 && static_cast<std::size_t>(last) + 1 == sprites, "the grid indexes its sprites");
    if (const AnimatorPtr& animator = group.getAnimator()) {
        check(animator->getAnimationPhases() == group.getAnimationPhases(), "animator phases");
        const int phase = animator->getPhase();
        check(phase >= 0 && phase < group.getAnimationPhases(), "animator phase");
        check(animator->getPhaseDuration(phase) >= 1, "phase duration");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // An empty input has no layout byte, and size - 1 would wrap around.
    if (size == 0)
        return 0;
    // Shared by all inputs of the process, so a reader that changes it would also affect later
    // runs.
    static const ThingTypePtr nullType(new ThingType);
    const DatFormat format = fuzzlayout::datFormat(data[0]);
    FileStream in("fuzz.kdpx", std::string(reinterpret_cast<const char*>(data) + 1, size - 1));
    // Declared outside the try block so that tables left partly filled by an exception are still
    // checked below.
    DatTables tables;
    try {
        readDat(in, format, nullType, tables);
    } catch (const stdext::exception&) {
    }
    for (const ThingTypeList& table : tables.types) {
        check(table.size() <= 65536, "table size");
        for (const ThingTypePtr& type : table) {
            check(type != nullptr, "no null entries");
            if (type->isNull())
                continue;
            // An empty group slot is allowed and skipped, unlike an empty type slot.
            for (const FrameGroupPtr& group : type->getFrameGroups())
                if (group)
                    checkGroup(*group);
        }
    }
    check(nullType->isNull() && nullType->getFrameGroupCount() == 0, "the null type stays null");
    return 0;
}
