// The web channel's object of the account pages.
#include "formula_web_channel.h"

#include <utility>

FormulaWebChannelObject::FormulaWebChannelObject(std::function<void(const QString& text)> handler, QObject* parent)
    : QObject(parent), m_handler(std::move(handler)) {}

void FormulaWebChannelObject::jsToNative(const QString& text) { m_handler(text); }
