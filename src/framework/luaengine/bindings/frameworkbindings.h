#pragma once

// Makes every framework singleton, class and global function of the runtime
// layer visible to scripts. Called once, right after LuaInterface::init.
void registerFrameworkBindings();
