#pragma once

// The script classes of the world's things: Thing, Item, LootItem, and what
// they hand to scripts (Tile, Container), with the outfit palette.
void registerThingBindings();
