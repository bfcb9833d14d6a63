#pragma once

#include "clienttesting.h"

#include <filesystem>
#include <string>

// The map-file tests' world: an item-type data file and a QZB item list of
// our own, loaded, the write directory on the data root, and the map, houses,
// towns and spawns emptied afterwards.
//
// Client ids (thing types) and the server ids of their item types:
enum MapFileIds : uint16 {
    Ground = 100,       // a ground
    Plain,              // movable
    Fixed,              // not movable
    Bag,                // container
    Coin,               // stackable
    ServerOffset = 100, // server id = client id + 100
    Book = 206,         // a writable item type of client id Plain
};

class MapFilesTest : public ClientFilesTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    void writeFile(const std::string& path, const std::string& bytes);
    std::string readFile(const std::string& path);
    // Every tile of the map in position order with its flags, house and items,
    // then the towns and waypoints: what a map file keeps.
    static std::string describeMap();

    std::filesystem::path m_previousDir;
};
