/*
 * Switches a button's texture and its caption's colour between two states. The state lives only in
 * `Texturer::fi`; `labelColor` reads it from the parent object when `reapply` runs, so changing
 * the texture does not by itself repaint the caption.
 */
#include "shell/texturer.h"

namespace
{
constexpr const char* recOpenName = "RecButton_Open";
constexpr const char* recRecName = "RecButton_Rec";
} // namespace

namespace shell
{
void Texturer::show (const std::shared_ptr<engine::ui::Texture>& t)
{
    if (auto* w = object().getComponent<engine::ui::TextureWidget>())
        w->setTexture (t);
}

std::shared_ptr<engine::ui::Texture> Texturer::shown() const
{
    if (auto* w = object().getComponent<engine::ui::TextureWidget>())
        return w->texture();
    return nullptr;
}

void Texturer::On()
{
    show (on);
    fi = true;
}

void Texturer::Off()
{
    show (off);
    fi = false;
}

void Texturer::ChangeTexture()
{
    if (fi)
        Off();
    else
        On();
}

void Texturer::reapply()
{
    show (fi ? on : off);
}

// Pressing changes only the picture: `fi` is not touched, and release shows `off` whatever the
// state.
void Texturer::onPress (bool pressed)
{
    const auto& n = object().name();
    if (n == recOpenName || n == recRecName)
        show (pressed ? on : off);
}

void labelColor::paint (engine::Colour c)
{
    if (auto* label = object().getComponent<engine::ui::Label>())
    {
        c.a = label->colour.a;      // panels hide captions through alpha; keep it
        label->colour = c;
    }
}

void labelColor::On()
{
    paint (on);
}

void labelColor::Off()
{
    // The alpha of 1 given here has no effect, since `paint` replaces it with the label's own.
    paint ({ 1.0f, 1.0f, 1.0f, 1.0f });
}

void labelColor::reapply()
{
    auto* parent = object().parent();
    auto* t = parent != nullptr ? parent->getComponent<Texturer>() : nullptr;
    if (t == nullptr)
        return;
    if (t->fi)
        On();
    else
        Off();
}
} // namespace shell
