#pragma once

#include <QWidget>

// One page of the tab control: it holds the tab's SQL frame. Its tag is the tab's number, shared
// with the header and the frame.
class TTabItem : public QWidget {
public:
    explicit TTabItem(int tag, QWidget* parent = nullptr) : QWidget(parent), m_tag(tag) {}
    int Tag() const { return m_tag; }

private:
    int m_tag;
};
