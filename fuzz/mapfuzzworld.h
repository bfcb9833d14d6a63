#pragma once

// What the map-file targets read against: an item-type data file of five item
// things (a ground, a movable, a not movable, a container, a stackable; client
// ids 100 to 104) loaded through the resource manager, and their item types
// at server ids 200 to 204, so that items of both files reach their real
// paths. tests/helpers/mapfiles_corpus.cpp writes the seeds against the same.

#include "../tests/client/appearancefiles.h"
#include "fuzzresources.h"

#include <client/clientbindings.h>
#include <client/const.h>
#include <client/game.h>
#include <client/item.h>
#include <client/itemtype.h>
#include <client/map.h>
#include <client/thingtypemanager.h>
#include <framework/net/netbindings.h>

namespace mapfuzz {

inline void startWorld()
{
    // Setting the version and loading the data file raise script events.
    fuzzresources::startLua();
    {
        // Items are script objects: their classes must be known.
        stdext::leak_check_pause pause;
        registerNetBindings();
        registerClientBindings();
    }
    g_game.setClientVersion(1090);
    // The data file's layout: the version's, with none of the optional features.
    for (const Dvk::GameFeature feature :
         {Dvk::GameSpritesU32, Dvk::GameSpritesAlphaChannel, Dvk::GameItemAnimations, Dvk::GameCreatureFrameGroups})
        g_game.setFeature(feature, false);
    g_things.init();
    using namespace appearance;
    Dat dat;
    auto& items = dat.things[ThingCategoryItem];
    items.push_back(appearance::Thing{{Attr{ThingAttrGround, u16(100)}}});
    items.push_back(appearance::Thing{});
    items.push_back(appearance::Thing{{Attr{ThingAttrNotMoveable, ""}}});
    items.push_back(appearance::Thing{{Attr{ThingAttrContainer, ""}}});
    items.push_back(appearance::Thing{{Attr{ThingAttrStackable, ""}}});
    check(g_resources.writeCipheredFileContents("/things.kdpx", datFile(dat, Layout{1090})),
          "the data file is written");
    check(g_things.loadDat("/things"), "the data file loads");
    for (uint16 clientId = 100; clientId <= 104; ++clientId) {
        const ItemTypePtr type(new ItemType);
        type->setNull(false);
        type->setServerId(clientId + 100);
        type->setClientId(clientId);
        type->setWritable(clientId == 101);
        g_things.addItemType(type);
        g_things.addItemTypeByClientId(type);
    }
}

// The map holds only what the file put there, on valid positions.
inline void checkMap()
{
    for (const TilePtr& tile : g_map.getTiles()) {
        check(tile != nullptr, "no empty tile entries");
        check(Map::isValidTilePosition(tile->getPosition()), "tiles stand at valid positions");
        check(tile->getThingList().size() <= tile->getThingList().max_size(), "tiles hold what a tile can");
    }
}

} // namespace mapfuzz
