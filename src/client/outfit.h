#pragma once

#include "const.h"

#include <framework/util/color.h>

// How a creature looks: the creature type drawn (or the item or effect type
// of aux id for creatures shown as things), the four clothes colours as
// indices of the outfit palette, the addons and the mount. Copied by value.
class Outfit
{
public:
    enum { PaletteRows = 7, PaletteColumns = 19, PaletteSize = PaletteRows * PaletteColumns };

    Outfit();

    // The palette colour of an index; 133 and above count as 0, negative
    // indices too.
    static Color getColor(int index);

    void setId(int id) { m_id = id; }
    void setAuxId(int id) { m_auxId = id; }
    void setCategory(ThingCategory category) { m_category = category; }
    void setHead(int head) { m_head = head, m_headColor = getColor(head); }
    void setBody(int body) { m_body = body, m_bodyColor = getColor(body); }
    void setLegs(int legs) { m_legs = legs, m_legsColor = getColor(legs); }
    void setFeet(int feet) { m_feet = feet, m_feetColor = getColor(feet); }
    void setAddons(int addons) { m_addons = addons; }
    void setMount(int mount) { m_mount = mount; }
    // Clothes back to 0 (white) and no mount; type and addons stay.
    void resetClothes();

    int getId() const { return m_id; }
    int getAuxId() const { return m_auxId; }
    ThingCategory getCategory() const { return m_category; }
    int getHead() const { return m_head; }
    int getBody() const { return m_body; }
    int getLegs() const { return m_legs; }
    int getFeet() const { return m_feet; }
    int getAddons() const { return m_addons; }
    int getMount() const { return m_mount; }
    const Color& getHeadColor() const { return m_headColor; }
    const Color& getBodyColor() const { return m_bodyColor; }
    const Color& getLegsColor() const { return m_legsColor; }
    const Color& getFeetColor() const { return m_feetColor; }

    bool operator==(const Outfit& other) const = default;

private:
    ThingCategory m_category = ThingCategoryCreature;
    int m_id = 128;
    int m_auxId = 0;
    int m_head = 0, m_body = 0, m_legs = 0, m_feet = 0;
    int m_addons = 0;
    int m_mount = 0;
    Color m_headColor, m_bodyColor, m_legsColor, m_feetColor;
};
