// Style application and state blocks: a style node applied to a widget, the
// widget's own style kept with its "$state" blocks, and the blocks switched
// on and off as the state bits change.
#include "uimanager.h"
#include "uitranslator.h"
#include "uiwidgetscript.h"

#include <framework/core/eventdispatcher.h>
#include <framework/core/logger.h>
#include <framework/qzml/qzmlnode.h>
#include <framework/stdext/format.h>
#include <framework/stdext/string.h>

namespace {

// Every plain word of the selector names a state that is on, and every word
// after a "!" one that is off. A word naming no state is never on.
bool selectorMatches(const std::string& selector, int stateBits)
{
    for (std::string word : stdext::split(selector, " ")) {
        if (word.empty())
            continue;
        const bool negated = word[0] == '!';
        if (negated)
            word.erase(0, 1);
        const int state = translateState(word);
        const bool on = state != Fw::InvalidState && (stateBits & state) != 0;
        if (on == negated)
            return false;
    }
    return true;
}

} // namespace

void UIWidget::setStyle(const std::string& styleName)
{
    if (m_destroyed)
        return;
    const QZMLNodePtr style = g_ui.getStyle(styleName);
    if (!style) {
        g_logger.traceError(stdext::format("unable to retrieve style '%s': not a defined style", styleName));
        return;
    }
    const QZMLNodePtr copy = style->clone();
    applyStyle(copy);
    m_style = copy;
    updateStyle();
}

void UIWidget::setStyleFromNode(const QZMLNodePtr& styleNode)
{
    if (m_destroyed || !styleNode)
        return;
    applyStyle(styleNode);
    m_style = styleNode;
    updateStyle();
}

void UIWidget::mergeStyle(const QZMLNodePtr& styleNode)
{
    if (m_destroyed || !styleNode)
        return;
    applyStyle(styleNode);
    // A widget without a style starts from an empty one.
    if (!m_style)
        m_style = QZMLNode::create();
    const std::string name = m_style->tag(), source = m_style->source();
    m_style->merge(styleNode);
    m_style->setTag(name);
    m_style->setSource(source);
    updateStyle();
}

void UIWidget::applyStyle(const QZMLNodePtr& styleNode)
{
    if (m_destroyed || !styleNode || !styleNode->hasChildren())
        return;
    const UIWidgetPtr self = static_self_cast<UIWidget>();
    m_applyingStyle = true;
    try {
        // "!key: expression" becomes "key: value" in the node itself, so a
        // node applied again keeps the value of its first application.
        for (const QZMLNodePtr& node : styleNode->children()) {
            if (!stdext::starts_with(node->tag(), "!"))
                continue;
            g_lua.evaluateExpression("tostring(" + node->value() + ")", styleChunkName(node));
            const std::string value = g_lua.popString();
            node->setTag(node->tag().substr(1));
            node->setValue(value);
        }

        onStyleApply(styleNode->tag(), styleNode);
        if (hasLuaFieldsTable()) {
            const int results = luaCallLuaField("onStyleApply", styleNode->tag(), styleNode);
            g_lua.pop(results);
        }

        if (m_firstStyleApply) {
            if (m_parent && m_focusable && m_visible && m_enabled &&
                (m_parent->getAutoFocusPolicy() == Fw::AutoFocusLast ||
                 (m_parent->getAutoFocusPolicy() == Fw::AutoFocusFirst && !m_parent->getFocusedChild())))
                focus();
            m_firstStyleApply = false;
        }
    } catch (const stdext::exception& e) {
        g_logger.traceError(stdext::format("failed to apply style to widget '%s': %s", m_id, e.what()));
    }
    m_applyingStyle = false;
}

void UIWidget::updateStyle()
{
    if (m_destroyed)
        return;
    // Never inside an application: the outer one would overwrite what this
    // one applies, and a handler that flips a state on every application
    // would recurse without end. One queued update serves every request.
    if (m_applyingStyle) {
        if (!m_styleUpdatePending) {
            m_styleUpdatePending = true;
            const UIWidgetPtr self = static_self_cast<UIWidget>();
            g_dispatcher.addEvent([self] {
                self->m_styleUpdatePending = false;
                self->updateStyle();
            });
        }
        return;
    }
    if (!m_style)
        return;

    const QZMLNodePtr stateStyle = QZMLNode::create();
    // What the blocks of the last update set goes back to the base value;
    // a key the base style lacks keeps the state's value.
    if (m_appliedStateStyle) {
        for (const QZMLNodePtr& applied : m_appliedStateStyle->children()) {
            if (const QZMLNodePtr base = m_style->get(applied->tag()))
                stateStyle->addChild(base->clone());
        }
    }
    for (const QZMLNodePtr& block : m_style->children()) {
        if (stdext::starts_with(block->tag(), "$") && selectorMatches(block->tag().substr(1), m_states))
            stateStyle->merge(block);
    }
    applyStyle(stateStyle);
    m_appliedStateStyle = stateStyle;
}

void UIWidget::onStyleApply(const std::string&, const QZMLNodePtr& styleNode)
{
    if (m_destroyed)
        return;
    if (const QZMLNodePtr idNode = styleNode->get("id"))
        setId(idNode->value());
    parseBaseStyle(styleNode);
    parseImageStyle(styleNode);
    parseTextStyle(styleNode);
    UIManager::repaint();
}
