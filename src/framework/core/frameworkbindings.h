#pragma once

// Makes every framework singleton, class and global function visible to
// scripts. Called once by Application::init, right after LuaInterface::init.
void registerFrameworkBindings();
