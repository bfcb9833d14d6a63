/*
 * Declares the base widget of the user interface and the two records its text drawing uses. A
 * widget combines a place in the tree, a rectangle managed together with a layout, style values
 * and a set of state bits. Changes to the tree lead to updateState, which recomputes the bits,
 * re-applies the style and raises virtual events that subclasses can override. The lookups by
 * position and by id walk the same child list, whose order is also the stacking order. Inline
 * setters that only assign a member trigger none of this.
 */
#pragma once

#include "declarations.h"
#include "uianchorlayout.h"

#include <framework/graphics/coordsbuffer.h>
#include <framework/graphics/bitmapfont.h>
#include <framework/graphics/texture.h>
#include <framework/graphics/ttffont.h>
#include <framework/stdext/fwenums.h>
#include <framework/luaengine/luaobject.h>
#include <framework/util/color.h>
#include <framework/qzml/declarations.h>
#include <framework/stdext/types.h>
#include <framework/util/point.h>
#include <framework/util/rect.h>
#include <framework/util/size.h>

#include <array>
#include <map>
#include <string>
#include <vector>
#include <unordered_map>

// The base of every element of the user interface, usable as a plain widget.
// Widgets form one tree under g_ui's root; a parent holds its children and
// each child holds its parent until removeChild, setParent or destroy breaks
// the pair. A destroyed widget stays a valid object while anything holds it,
// and most operations on it then do nothing.
//
// Every event below raises the script field of the same name on the widget
// ("onClick", "onKeyPress", ...) with the widget first; an input event's
// handler returns true when it handled the input.
// One piece of a text drawn in its own colour and font: parsed from a brace
// block or the plain text between blocks, or a piece of a wrapped line.
struct RichTextRun
{
    std::string text;
    // Empty: the widget's font.
    std::string font;
    Color color{1.0f, 1.0f, 1.0f, 1.0f};
    // A TrueType pixel size; 0 the widget's, -1 plain text between blocks.
    int size = 0;
    bool ttf = false;
};

// Glyph quads of one texture in one colour, drawn in one call.
struct GlyphBatch
{
    // Glyphs that differ in texture or colour cannot share a batch, so a text of two colours takes
    // at least two.
    TexturePtr texture;
    Color color;
    CoordsBuffer coords;
};

// m_enabled, m_visible and m_focusedChild are what was asked of this widget; the bits in m_states
// are the result, in which ancestors count too. Whoever changes one of those members must have the
// matching state updated, or the bits, the style and the events fall behind. Work that may run
// script handlers should hold a UIWidgetPtr to the widget first, as a handler can destroy it.
class UIWidget : public LuaObject
{
public:
    // Gives the widget a generated id such as "widget1" and the default font; it has no parent,
    // style or layout yet.
    UIWidget();
    // Logs a warning when destroy() was never called, so releasing the last pointer is no
    // substitute for it.
    ~UIWidget() override;

    // The new widget is not in the tree until it gets a parent.
    static UIWidgetPtr create();

    // ---- drawing -----------------------------------------------------------
    virtual void draw(const Rect& visibleRect, Fw::DrawPane drawPane);
    // Separate virtual steps, so a subclass can replace how it draws itself and keep the drawing
    // of its children.
    virtual void drawSelf(Fw::DrawPane drawPane);
    virtual void drawChildren(const Rect& visibleRect, Fw::DrawPane drawPane);

    // ---- tree --------------------------------------------------------------
    void addChild(const UIWidgetPtr& child);
    // Index 1 is the bottom child and 0 appends; negative indexes count back from the end and
    // out-of-range ones are clamped.
    void insertChild(int index, const UIWidgetPtr& child);
    // The child stays alive as long as the caller holds it and can be added elsewhere; if it had
    // the focus, the auto-focus policy decides whether another child is looked for.
    void removeChild(UIWidgetPtr child);
    // Null detaches the widget. Its own descendants are refused as parents, since that would close
    // the tree into a loop.
    void setParent(const UIWidgetPtr& parent);
    // Throws on null; the children are handed over from the old layout to the new one.
    void setLayout(const UILayoutPtr& layout);
    // A higher value lies above; among equals the widget moved last goes on top.
    void setZIndex(int zIndex);
    void raiseChild(const UIWidgetPtr& child);
    void lowerChild(const UIWidgetPtr& child);
    void moveChildToIndex(const UIWidgetPtr& child, int index);
    void raise();
    void lower();
    void destroy();
    // Leaves this widget and its layout in place, unlike destroy().
    void destroyChildren();

    // Null for the root, a detached widget and a destroyed one.
    UIWidgetPtr getParent() const { return m_parent; }
    // A copy, which stays good while handlers add or remove children; children() below gives the
    // live list, whose iterators such a change can invalidate.
    UIWidgetList getChildren() const { return m_children; }
    const UIWidgetList& children() const { return m_children; }
    int getChildCount() const { return static_cast<int>(m_children.size()); }
    bool hasChildren() const { return !m_children.empty(); }
    bool hasChild(const UIWidgetPtr& child) const;
    // Counts from 1; -1 for a widget that is not a child.
    int getChildIndex(const UIWidgetPtr& child) const;
    UIWidgetPtr getRootParent();
    UIWidgetPtr getChildAfter(const UIWidgetPtr& relativeChild) const;
    UIWidgetPtr getChildBefore(const UIWidgetPtr& relativeChild) const;
    UIWidgetPtr getChildById(const std::string& childId) const;
    UIWidgetPtr getChildByPos(const Point& childPos) const;
    UIWidgetPtr getChildByIndex(int index) const;
    // First is the bottom of the stack, last the top; both are null without children.
    UIWidgetPtr getFirstChild() const { return getChildByIndex(1); }
    UIWidgetPtr getLastChild() const { return getChildByIndex(-1); }
    UIWidgetPtr recursiveGetChildById(const std::string& id) const;
    // The deepest visible widget under the point; phantom widgets are returned only when asked
    // for, though their descendants are still searched.
    UIWidgetPtr recursiveGetChildByPos(const Point& childPos, bool wantsPhantom) const;
    UIWidgetList recursiveGetChildren() const;
    UIWidgetList recursiveGetChildrenByPos(const Point& childPos) const;
    UIWidgetList recursiveGetChildrenByMarginPos(const Point& childPos) const;
    UIWidgetPtr backwardsGetWidgetById(const std::string& id);

    const std::string& getId() const { return m_id; }
    void setId(const std::string& id);
    // Null until the first child arrives or setLayout is called, and again after destruction.
    UILayoutPtr getLayout() const { return m_layout; }
    int getZIndex() const { return m_zIndex; }
    bool isDestroyed() const { return m_destroyed; }
    // The widget's style node (null until styling sets one) and its name.
    const QZMLNodePtr& getStyle() const { return m_style; }
    std::string getStyleName() const;

    // ---- style -------------------------------------------------------------
    // A private copy of the style registered under the name.
    void setStyle(const std::string& styleName);
    // The node itself becomes the widget's style, state blocks and all.
    void setStyleFromNode(const QZMLNodePtr& styleNode);
    void mergeStyle(const QZMLNodePtr& styleNode);
    // Applies one node now; a failure is logged, and the keys after the
    // failing one are not applied.
    void applyStyle(const QZMLNodePtr& styleNode);

    // There is one mouse receiver, so a grab takes over from an earlier one; ungrabMouse returns
    // it to the root widget. The keyboard pair works likewise.
    void grabMouse();
    void ungrabMouse();
    void grabKeyboard();
    void ungrabKeyboard();

    // ---- geometry ----------------------------------------------------------
    bool setRect(const Rect& rect);
    void move(int x, int y);
    bool resize(int width, int height, bool markRescale = false);
    // setPosition, setX and setY all go through move(); the last two pass the current value of the
    // other coordinate along.
    void setPosition(const Point& pos) { move(pos.x, pos.y); }
    void setX(int x) { move(x, getY()); }
    void setY(int y) { move(getX(), y); }
    void setWidth(int width);
    void setHeight(int height) { resize(getWidth(), height); }
    void setSize(const Size& size, bool markRescale = false) { resize(size.width(), size.height(), markRescale); }
    void bindRectToParent();

    const Rect& getRect() const { return m_rect; }
    Point getPosition() const { return m_rect.topLeft(); }
    Size getSize() const { return m_rect.size(); }
    int getX() const { return m_rect.x(); }
    int getY() const { return m_rect.y(); }
    int getWidth() const { return m_rect.width(); }
    int getHeight() const { return m_rect.height(); }
    Rect getPaddingRect() const;
    Rect getMarginRect() const;
    Rect getChildrenRect() const;
    // All widgets share one coordinate system here: the lookups by position hand the same point
    // unchanged from parent to child.
    bool containsPoint(const Point& point) const { return m_rect.contains(point); }
    // Decides for the lookups by position whether children are looked at: a point inside the
    // widget but outside its padding rectangle hits none of them.
    bool containsPaddingPoint(const Point& point) const { return getPaddingRect().contains(point); }
    bool containsMarginPoint(const Point& point) const { return getMarginRect().contains(point); }

    // One width per side, zero by default; used for both margin and padding.
    struct EdgeGroup
    {
        int top = 0, right = 0, bottom = 0, left = 0;
    };
    void setMargin(int margin);
    void setMarginHorizontal(int margin);
    void setMarginVertical(int margin);
    void setMarginTop(int margin);
    void setMarginRight(int margin);
    void setMarginBottom(int margin);
    void setMarginLeft(int margin);
    void setPadding(int padding);
    void setPaddingHorizontal(int padding);
    void setPaddingVertical(int padding);
    void setPaddingTop(int padding);
    void setPaddingRight(int padding);
    void setPaddingBottom(int padding);
    void setPaddingLeft(int padding);
    int getMarginTop() const { return m_margin.top; }
    int getMarginRight() const { return m_margin.right; }
    int getMarginBottom() const { return m_margin.bottom; }
    int getMarginLeft() const { return m_margin.left; }
    int getPaddingTop() const { return m_padding.top; }
    int getPaddingRight() const { return m_padding.right; }
    int getPaddingBottom() const { return m_padding.bottom; }
    int getPaddingLeft() const { return m_padding.left; }

    void setVirtualOffset(const Point& offset);
    const Point& getVirtualOffset() const { return m_virtualOffset; }
    void setOffset(const Point& offset) { m_offset = offset; }
    const Point& getOffset() const { return m_offset; }
    void setClipping(bool clipping) { m_clipping = clipping; }
    bool isClipping() const { return m_clipping; }
    void setDrawOutside(bool drawOutside) { m_drawOutside = drawOutside; }
    void setOpacity(float opacity);
    float getOpacity() const { return m_opacity; }
    void setRotation(float degrees) { m_rotation = degrees; }
    // Adds up without wrapping: 350 turned by 20 gives 370, not 10.
    void rotate(float degrees) { m_rotation += degrees; }
    float getRotation() const { return m_rotation; }

    void updateLayout();
    void updateParentLayout();
    UIAnchorLayoutPtr getAnchoredLayout() const;
    bool isAnchored();
    void addAnchor(Fw::AnchorEdge anchoredEdge, const std::string& hookedWidgetId, Fw::AnchorEdge hookedEdge);
    void removeAnchor(Fw::AnchorEdge anchoredEdge);
    void fill(const std::string& hookedWidgetId);
    void fillHorizontally(const std::string& hookedWidgetId);
    void centerIn(const std::string& hookedWidgetId);
    void breakAnchors();

    // ---- events and propagation -------------------------------------------
    bool propagateOnKeyText(const std::string& keyText);
    bool propagateOnKeyDown(uint8 keyCode, int keyboardModifiers);
    bool propagateOnKeyPress(uint8 keyCode, int keyboardModifiers, int autoRepeatTicks);
    bool propagateOnKeyUp(uint8 keyCode, int keyboardModifiers);
    bool propagateOnMouseButtonDown(const std::string& buttonName);
    bool propagateOnMouseEvent(const Point& mousePos, UIWidgetList& widgetList);
    bool propagateOnMouseMove(const Point& mousePos, UIWidgetList& widgetList);

    void setAutoRepeatDelay(int delay) { m_autoRepeatDelay = delay; }
    int getAutoRepeatDelay() const { return m_autoRepeatDelay; }
    void setKeyAutoRepeatDelay(uint8 keyCode, int delay);
    // Does nothing for a key that has no delay of its own.
    void removeKeyAutoRepeatDelay(uint8 keyCode) { m_keyAutoRepeatDelays.erase(keyCode); }
    const Point& getLastClickPosition() const { return m_lastClickPosition; }

    // ---- focus, locks and availability ------------------------------------
    void focusChild(const UIWidgetPtr& child, Fw::FocusReason reason);
    void focusNextChild(Fw::FocusReason reason, bool rotate = false);
    // removeChild calls this with rotate on when the focused child leaves.
    void focusPreviousChild(Fw::FocusReason reason, bool rotate = false);
    void focus();
    void recursiveFocus(Fw::FocusReason reason);
    void lockChild(const UIWidgetPtr& child);
    void unlockChild(const UIWidgetPtr& child);
    void lock();
    void unlock();
    bool isChildLocked(const UIWidgetPtr& child) const;

    // Null when no child has the focus. The child here is focused within its parent only;
    // ActiveState tells whether the whole chain up to the root is.
    UIWidgetPtr getFocusedChild() const { return m_focusedChild; }
    Fw::FocusReason getLastFocusReason() const { return m_lastFocusReason; }
    void setLastFocusReason(Fw::FocusReason reason) { m_lastFocusReason = reason; }
    Fw::AutoFocusPolicy getAutoFocusPolicy() const { return m_autoFocusPolicy; }
    // Does not move the focus now; removeChild reads the policy when a focused child leaves, and
    // with AutoFocusNone it looks for no successor.
    void setAutoFocusPolicy(Fw::AutoFocusPolicy policy) { m_autoFocusPolicy = policy; }

    void setEnabled(bool enabled);
    void enable() { setEnabled(true); }
    void disable() { setEnabled(false); }
    void setVisible(bool visible);
    void show() { setVisible(true); }
    void hide() { setVisible(false); }
    void setOn(bool on);
    void setChecked(bool checked);
    void setFocusable(bool focusable);
    void setFixedSize(bool fixed);
    void setDraggable(bool draggable) { m_draggable = draggable; }
    // Read at each recursiveGetChildByPos, so it holds from the next lookup on; the children of a
    // phantom widget can still be hit.
    void setPhantom(bool phantom) { m_phantom = phantom; }
    void setLootable(bool lootable) { m_lootable = lootable; }

    // ---- base look: colours, background, icon, border ---------------------
    void setColor(const Color& color);
    const Color& getColor() const { return m_color; }
    void setBackgroundColor(const Color& color) { m_backgroundColor = color; }
    const Color& getBackgroundColor() const { return m_backgroundColor; }
    void setBackgroundOffsetX(int x) { m_backgroundRect.setX(x); }
    void setBackgroundOffsetY(int y) { m_backgroundRect.setY(y); }
    void setBackgroundOffset(const Point& pos) { m_backgroundRect.moveTo(pos); }
    void setBackgroundWidth(int width) { m_backgroundRect.setWidth(width); }
    void setBackgroundHeight(int height) { m_backgroundRect.setHeight(height); }
    void setBackgroundSize(const Size& size) { m_backgroundRect.setSize(size); }
    // The corner is the offset and the extent the size, so this replaces what setBackgroundOffset
    // and setBackgroundSize stored.
    void setBackgroundRect(const Rect& rect) { m_backgroundRect = rect; }
    int getBackgroundOffsetX() const { return m_backgroundRect.x(); }
    int getBackgroundOffsetY() const { return m_backgroundRect.y(); }
    Point getBackgroundOffset() const { return m_backgroundRect.topLeft(); }
    int getBackgroundWidth() const { return m_backgroundRect.width(); }
    int getBackgroundHeight() const { return m_backgroundRect.height(); }
    Size getBackgroundSize() const { return m_backgroundRect.size(); }
    const Rect& getBackgroundRect() const { return m_backgroundRect; }

    void setIcon(const std::string& iconFile);
    void setIconColor(const Color& color) { m_iconColor = color; }
    void setIconOffsetX(int x) { m_iconOffset.x = x; }
    void setIconOffsetY(int y) { m_iconOffset.y = y; }
    // Kept apart from m_iconRect: setIconRect does not change what getIconOffset returns.
    void setIconOffset(const Point& pos) { m_iconOffset = pos; }
    void setIconWidth(int width) { m_iconRect.setWidth(width); }
    void setIconHeight(int height) { m_iconRect.setHeight(height); }
    void setIconSize(const Size& size) { m_iconRect.setSize(size); }
    void setIconRect(const Rect& rect) { m_iconRect = rect; }
    void setIconClip(const Rect& rect) { m_iconClip = rect; }
    void resetIconClip();
    void setIconAlign(Fw::AlignmentFlag align) { m_iconAlign = align; }
    const Color& getIconColor() const { return m_iconColor; }
    int getIconOffsetX() const { return m_iconOffset.x; }
    int getIconOffsetY() const { return m_iconOffset.y; }
    const Point& getIconOffset() const { return m_iconOffset; }
    int getIconWidth() const { return m_iconRect.width(); }
    int getIconHeight() const { return m_iconRect.height(); }
    Size getIconSize() const { return m_iconRect.size(); }
    const Rect& getIconRect() const { return m_iconRect; }
    const Rect& getIconClip() const { return m_iconClip; }
    Fw::AlignmentFlag getIconAlign() const { return m_iconAlign; }
    const TexturePtr& getIconTexture() const { return m_icon; }

    // All four sides, then a layout update; the one-side forms update nothing.
    void setBorderWidth(int width);
    void setBorderColor(const Color& color);
    void setBorderWidthTop(int width) { m_borderWidth[Top] = width; }
    void setBorderWidthRight(int width) { m_borderWidth[Right] = width; }
    void setBorderWidthBottom(int width) { m_borderWidth[Bottom] = width; }
    void setBorderWidthLeft(int width) { m_borderWidth[Left] = width; }
    void setBorderColorTop(const Color& color) { m_borderColor[Top] = color; }
    void setBorderColorRight(const Color& color) { m_borderColor[Right] = color; }
    void setBorderColorBottom(const Color& color) { m_borderColor[Bottom] = color; }
    void setBorderColorLeft(const Color& color) { m_borderColor[Left] = color; }
    int getBorderTopWidth() const { return m_borderWidth[Top]; }
    int getBorderRightWidth() const { return m_borderWidth[Right]; }
    int getBorderBottomWidth() const { return m_borderWidth[Bottom]; }
    int getBorderLeftWidth() const { return m_borderWidth[Left]; }
    const Color& getBorderTopColor() const { return m_borderColor[Top]; }
    const Color& getBorderRightColor() const { return m_borderColor[Right]; }
    const Color& getBorderBottomColor() const { return m_borderColor[Bottom]; }
    const Color& getBorderLeftColor() const { return m_borderColor[Left]; }

    // Only with a parent: a share of the parent's width or height.
    void setWidthPercent(int percent);
    void setHeightPercent(int percent);

    // ---- image -------------------------------------------------------------
    void setImageSource(const std::string& source);
    void setImageClip(const Rect& clip);
    void setImageOffsetX(int x);
    void setImageOffsetY(int y);
    void setImageOffset(const Point& pos);
    void setImageWidth(int width);
    void setImageHeight(int height);
    void setImageSize(const Size& size);
    void setImageRect(const Rect& rect);
    void setImageColor(const Color& color);
    void setImageOpacity(float opacity) { m_imageOpacity = opacity; }
    void setImageFixedRatio(bool fixedRatio);
    void setImageRepeated(bool repeated);
    void setImageSmooth(bool smooth) { m_imageSmooth = smooth; }
    void setImageAutoResize(bool autoResize) { m_imageAutoResize = autoResize; }
    void setImageBorderTop(int border);
    void setImageBorderRight(int border);
    void setImageBorderBottom(int border);
    void setImageBorderLeft(int border);
    void setImageBorder(int border);
    const Rect& getImageClip() const { return m_imageClip; }
    // The image offset is the corner of m_imageRect, the same rectangle that gives the width and
    // height.
    int getImageOffsetX() const { return m_imageRect.x(); }
    int getImageOffsetY() const { return m_imageRect.y(); }
    Point getImageOffset() const { return m_imageRect.topLeft(); }
    int getImageWidth() const { return m_imageRect.width(); }
    int getImageHeight() const { return m_imageRect.height(); }
    Size getImageSize() const { return m_imageRect.size(); }
    const Rect& getImageRect() const { return m_imageRect; }
    const Color& getImageColor() const { return m_imageColor; }
    float getImageOpacity() const { return m_imageOpacity; }
    bool isImageFixedRatio() const { return m_imageFixedRatio; }
    bool isImageSmooth() const { return m_imageSmooth; }
    bool isImageAutoResize() const { return m_imageAutoResize; }
    int getImageBorderTop() const { return m_imageBorder[Top]; }
    int getImageBorderRight() const { return m_imageBorder[Right]; }
    int getImageBorderBottom() const { return m_imageBorder[Bottom]; }
    int getImageBorderLeft() const { return m_imageBorder[Left]; }
    int getImageTextureWidth() const;
    int getImageTextureHeight() const;
    std::string getImageSource() const;

    // ---- text --------------------------------------------------------------
    // With colorize (or "always-colorize") brace blocks become coloured runs.
    void setText(std::string text, bool dontFireLuaCall = false, bool colorize = false);
    // Goes through setText like any other change, with the script call left on.
    void clearText() { setText("", false, true); }
    void resizeToText();
    const std::string& getText() const { return m_text; }
    const std::string& getDrawText() const { return m_drawText; }
    // Where the text sits in the widget, and where a box layout puts a
    // fixed-size child across its axis.
    void setTextAlign(Fw::AlignmentFlag align);
    Fw::AlignmentFlag getTextAlign() const { return m_textAlign; }
    void setTextOffset(const Point& offset);
    const Point& getTextOffset() const { return m_textOffset; }
    void setTextWrap(bool wrap);
    bool getTextWrap() const { return m_textWrap; }
    void setTextAutoResize(bool autoResize);
    void setTextHorizontalAutoResize(bool autoResize);
    void setTextVerticalAutoResize(bool autoResize);
    void setTextOnlyUpperCase(bool upperCase);
    // Text already set is not parsed again here; the flag counts from the next setText on.
    void setAlwaysColorize(bool colorize) { m_alwaysColorize = colorize; }
    void setFont(const std::string& fontName);
    void setTtfFont(const std::string& fontName);
    void setTtfFontSize(int size);
    std::string getFont() const;
    Size getTextSize();
    // The runs are what the text was parsed into; the lines below are the pieces left after
    // wrapping.
    const std::vector<RichTextRun>& getRichRuns() const { return m_richRuns; }
    const std::vector<RichTextRun>& getRichLines() const { return m_richLines; }
    // Rebuilds the drawn text: wrapping, auto-resize, then the glyphs.
    virtual void updateText();
    virtual void onTextChange(const std::string& text, const std::string& oldText);
    virtual void onFontChange(const std::string& font);

    // The widget's own flag, whatever its ancestors say; isEnabled() answers for the whole chain.
    // A child enabled under a disabled parent gives true here and false there.
    bool isExplicitlyEnabled() const { return m_enabled; }
    // Enough for the lookups by position, which have tested every ancestor below the starting
    // widget on their way down.
    bool isExplicitlyVisible() const { return m_visible; }
    bool isFocusable() const { return m_focusable; }
    bool isDraggable() const { return m_draggable; }
    bool isPhantom() const { return m_phantom; }
    bool isLootable() const { return m_lootable; }
    bool isFixedSize() const { return m_fixedSize; }

    // A mask of several states gives true if at least one of them is set.
    bool hasState(Fw::WidgetState state) const { return (m_states & state) != 0; }
    bool isActive() const { return hasState(Fw::ActiveState); }
    bool isFocused() const { return hasState(Fw::FocusState); }
    bool isHovered() const { return hasState(Fw::HoverState); }
    bool isPressed() const { return hasState(Fw::PressedState); }
    bool isDisabled() const { return hasState(Fw::DisabledState); }
    // Negated, as the stored bits are for disabled and hidden: a new widget with m_states 0 is
    // enabled and visible.
    bool isEnabled() const { return !hasState(Fw::DisabledState); }
    bool isChecked() const { return hasState(Fw::CheckedState); }
    bool isOn() const { return hasState(Fw::OnState); }
    // An only child is first and last at once and not middle.
    bool isFirst() const { return hasState(Fw::FirstState); }
    bool isMiddle() const { return hasState(Fw::MiddleState); }
    bool isLast() const { return hasState(Fw::LastState); }
    // Odd places count, beginning with the first child, index 1.
    bool isAlternate() const { return hasState(Fw::AlternateState); }
    bool isDragging() const { return hasState(Fw::DraggingState); }
    bool isHidden() const { return hasState(Fw::HiddenState); }
    bool isVisible() const { return !hasState(Fw::HiddenState); }

    // Recomputes one state bit from the tree and g_ui's special widgets.
    void updateState(Fw::WidgetState state);
    // Runs updateState for each state bit in turn; needed after a change of parent, which can
    // alter the states derived from the tree.
    void updateStates();
    // Needed after a change in the order of m_children, since first, middle, last and alternate
    // depend on the place in it.
    void updateChildrenIndexStates();
    // Re-applies the state blocks that match the current states, reverting
    // what the blocks that stopped matching set. Asked for while a style is
    // being applied, it runs after that application, from the dispatcher.
    void updateStyle();

    // ---- the events (virtual, raised natively and towards scripts) --------
    virtual void onStyleApply(const std::string& styleName, const QZMLNodePtr& styleNode);
    virtual void onGeometryChange(const Rect& oldRect, const Rect& newRect);
    virtual void onLayoutUpdate();
    virtual void onFocusChange(bool focused, Fw::FocusReason reason);
    virtual void onChildFocusChange(const UIWidgetPtr& focusedChild, const UIWidgetPtr& unfocusedChild,
                                    Fw::FocusReason reason);
    virtual void onHoverChange(bool hovered);
    virtual void onPressedChange(bool pressed);
    // Follows the HiddenState bit: hiding a parent raises it on each descendant whose bit changes,
    // while a child made visible under a hidden parent keeps its bit and hears nothing.
    virtual void onVisibilityChange(bool visible);
    virtual bool onDragEnter(const Point& mousePos);
    virtual bool onDragLeave(UIWidgetPtr droppedWidget, const Point& mousePos);
    virtual bool onDragMove(const Point& mousePos, const Point& mouseMoved);
    virtual bool onPressMove(const Point& mousePos, const Point& mouseMoved);
    virtual bool onDrop(UIWidgetPtr draggedWidget, const Point& mousePos);
    virtual bool onKeyText(const std::string& keyText);
    virtual bool onKeyDown(uint8 keyCode, int keyboardModifiers);
    virtual bool onKeyPress(uint8 keyCode, int keyboardModifiers, int autoRepeatTicks);
    virtual bool onMouseButtonDown(const std::string& buttonName);
    virtual bool onKeyUp(uint8 keyCode, int keyboardModifiers);
    virtual bool onMousePress(const Point& mousePos, Fw::MouseButton button);
    virtual bool onMouseRelease(const Point& mousePos, Fw::MouseButton button);
    virtual bool onMouseMove(const Point& mousePos, const Point& mouseMoved);
    virtual bool onMouseWheel(const Point& mousePos, Fw::MouseWheelDirection direction);
    virtual bool onClick(const Point& mousePos);
    virtual bool onDoubleClick(const Point& mousePos);

protected:
    // Raises a script event: nothing when scripts stored nothing on the
    // widget. A boolean event without a handler, or whose handler failed,
    // yields false.
    template<typename... T> void raiseEvent(const char* event, const T&... args);
    template<typename... T> bool raiseBoolEvent(const char* event, const T&... args);

    // The base keys of a style node: script fields, geometry, flags, the
    // layout and the anchors.
    void parseBaseStyle(const QZMLNodePtr& styleNode);
    void parseImageStyle(const QZMLNodePtr& styleNode);
    void parseTextStyle(const QZMLNodePtr& styleNode);

    void drawBackground(const Rect& screenRect);
    void drawBorder(const Rect& screenRect);
    void drawIcon(const Rect& screenRect);
    void drawImage(const Rect& screenRect);
    void drawText(const Rect& screenRect);

    // Indexes into m_borderWidth, m_borderColor and m_imageBorder, which therefore have four
    // elements. Being unscoped, the names convert to an index without a cast.
    enum Side { Top = 0, Right = 1, Bottom = 2, Left = 3 };

    // Unique as generated, but setId accepts a duplicate; lookups by id then return the first one
    // found.
    std::string m_id;
    Rect m_rect;
    EdgeGroup m_margin;
    EdgeGroup m_padding;
    Point m_virtualOffset;
    Point m_offset;
    float m_opacity = 1.0f;
    float m_rotation = 0.0f;
    QZMLNodePtr m_style;
    // The combined state blocks of the last updateStyle.
    QZMLNodePtr m_appliedStateStyle;
    // While this is set, a requested updateStyle is put off, so that state blocks are not applied
    // on top of a half-applied style; m_styleUpdatePending stands for such a request.
    bool m_applyingStyle = false;
    bool m_styleUpdatePending = false;
    // No node with keys has been applied successfully yet: "@" fields and
    // the first anchors wait for it.
    bool m_firstStyleApply = true;

    Color m_color{1.0f, 1.0f, 1.0f, 1.0f};
    // Alpha 0: no background shows until a style or a setter gives a colour.
    Color m_backgroundColor{0.0f, 0.0f, 0.0f, 0.0f};
    Rect m_backgroundRect;
    TexturePtr m_icon;
    Color m_iconColor{1.0f, 1.0f, 1.0f, 1.0f};
    Rect m_iconRect;
    Rect m_iconClip;
    Fw::AlignmentFlag m_iconAlign = Fw::AlignNone;
    Point m_iconOffset;
    std::array<Color, 4> m_borderColor{Color(0.0f, 0.0f, 0.0f), Color(0.0f, 0.0f, 0.0f), Color(0.0f, 0.0f, 0.0f),
                                       Color(0.0f, 0.0f, 0.0f)};
    // Zero on every side, so the black default colours show nothing until a width is set.
    std::array<int, 4> m_borderWidth{};

    TexturePtr m_imageTexture;
    Rect m_imageClip;
    Rect m_imageRect;
    Color m_imageColor{1.0f, 1.0f, 1.0f, 1.0f};
    float m_imageOpacity = -1.0f;
    bool m_imageFixedRatio = false;
    bool m_imageRepeated = false;
    bool m_imageSmooth = false;
    bool m_imageAutoResize = false;
    bool m_imageBordered = false;
    // Starts true, since m_imageCoords holds nothing before the first build.
    bool m_imageMustRebuild = true;
    std::array<int, 4> m_imageBorder{};
    CoordsBuffer m_imageCoords;
    Rect m_imageCachedRect;

    std::string m_text;
    std::string m_drawText;
    Fw::AlignmentFlag m_textAlign = Fw::AlignCenter;
    Point m_textOffset;
    bool m_textWrap = false;
    // Independent of the vertical flag below, so a text can size its widget in one direction only.
    bool m_textHorizontalAutoResize = false;
    bool m_textVerticalAutoResize = false;
    bool m_textOnlyUpperCase = false;
    bool m_alwaysColorize = false;
    BitmapFontPtr m_font;
    TtfFontPtr m_ttfFont;
    bool m_useTtfFont = false;
    int m_ttfFontSize = 12;
    std::vector<RichTextRun> m_richRuns;
    std::vector<RichTextRun> m_richLines;
    // Like m_imageMustRebuild, true from the start because m_glyphBatches is still empty.
    bool m_textGlyphsDirty = true;
    Rect m_textCachedRect;
    std::vector<GlyphBatch> m_glyphBatches;

private:
    void parseAnchorKey(const QZMLNodePtr& node, const std::string& command);
    void parseLayoutKey(const QZMLNodePtr& node);
    void markImageBorders();
    void wrapRichText(int width);
    void buildTextGlyphs(const Rect& textRect);

    friend class UIManager;

    // The position among the siblings that the z-index allows at or below the limit.
    std::size_t getChildInsertIndex(const UIWidgetPtr& child, std::size_t limit) const;
    bool isSelfOrDescendant(const UIWidget* widget) const;
    // Erases a child from the list for a move; false, logged, for a stranger.
    bool takeChildOut(const UIWidgetPtr& child);
    // The visible children under the point, deepest and top-most first.
    void collectChildrenAt(const Point& childPos, bool byMargin, UIWidgetList& children) const;
    // The part of destruction that runs down the subtree. It does not take the widget out of its
    // parent's list, so it is only for destroy(), which does that first, and for a parent that has
    // already emptied its list.
    void internalDestroy();
    void setEnabledByLock(bool enabled);
    void updateLockedEnabling(const UIWidgetPtr& enabledChild);
    void onGeometryEvent(const Rect& oldRect);

    // An owning pointer paired with a place in the parent's m_children. The two belong together,
    // apart from the moments inside calls such as addChild, removeChild and setParent when one is
    // changed just before the other.
    UIWidgetPtr m_parent;
    // Stacking order, the last element on top. Positions here start at 0, the public indexes at 1.
    // A loop that may run handlers should walk a copy, as updateState does.
    UIWidgetList m_children;
    UIWidgetList m_lockedChildren;
    // Null or one of m_children; removeChild clears it before the child leaves the list.
    UIWidgetPtr m_focusedChild;
    UILayoutPtr m_layout;
    // Each child's own enabled flag from before the first of the current
    // locks disabled it, given back when the last lock goes.
    std::unordered_map<const UIWidget*, bool> m_enabledBeforeLock;
    std::map<uint8, int> m_keyAutoRepeatDelays;
    ticks_t m_clickTimerStart = 0;
    Point m_lastClickPosition;
    // May be negative; ties are settled by the order in the parent's list.
    int m_zIndex = 0;
    int m_autoRepeatDelay = 500;
    // One bit per Fw::WidgetState, 0 for a new widget. updateState writes one bit at a time;
    // testing goes through hasState.
    int m_states = 0;
    Fw::FocusReason m_lastFocusReason = Fw::ActiveFocusReason;
    Fw::AutoFocusPolicy m_autoFocusPolicy = Fw::AutoFocusLast;
    bool m_clickTimerRunning = false;
    // Set before the links are cut and onDestroy runs, so code reached from there can already
    // tell; grabs, reordering and state updates then do nothing.
    bool m_destroyed = false;
    // The widget's own setting; a lock in the parent may overwrite it, with the former value kept
    // in the parent's m_enabledBeforeLock.
    bool m_enabled = true;
    bool m_visible = true;
    bool m_focusable = true;
    bool m_phantom = false;
    bool m_lootable = false;
    bool m_draggable = false;
    bool m_fixedSize = false;
    bool m_clipping = false;
    bool m_drawOutside = false;
    bool m_geometryEventPending = false;
};
