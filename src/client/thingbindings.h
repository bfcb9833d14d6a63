#pragma once

// The script classes of the world's things: Thing, Item, LootItem, and the
// containers they hand to scripts, with the outfit palette.
void registerThingBindings();
