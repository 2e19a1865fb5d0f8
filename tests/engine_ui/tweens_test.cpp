// Tweens: forward, reverse, reset, delay, curves, styles, time scale and the finished callback.
#include "ui_fixture.h"

using namespace uitest;

namespace
{
struct AlphaTween
{
    World w;
    ui::Widget* widget = &w.widget ("W", 0, 0, 10, 10);
    ui::TweenAlpha* tween = &widget->object().addComponent<ui::TweenAlpha>();
    int finished = 0;
    AlphaTween()
    {
        tween->from = 0.0f;
        tween->to = 1.0f;
        tween->duration = 1.0;
        tween->onFinished.add ([this] { ++finished; });
        tween->setEnabled (false);
    }
    float alpha() const { return widget->alpha(); }
};
} // namespace

TEST (Tweens, ForwardReverseAndFinish)
{
    AlphaTween t;
    t.tween->playForward();
    for (float expect : { 0.25f, 0.5f, 0.75f, 1.0f })
    {
        t.w.frame (0.25);
        EXPECT_NEAR (t.alpha(), expect, 1e-5f);
    }
    EXPECT_EQ (t.finished, 1);
    EXPECT_FALSE (t.tween->isEnabled());
    t.w.frame (0.25);
    EXPECT_EQ (t.finished, 1);          // a finished tween stays put
    EXPECT_NEAR (t.alpha(), 1.0f, 1e-5f);

    // Reverse from the end goes back to `from` and finishes again.
    t.tween->playReverse();
    t.w.frame (0.5);
    EXPECT_NEAR (t.alpha(), 0.5f, 1e-5f);
    t.w.frame (0.5);
    EXPECT_NEAR (t.alpha(), 0.0f, 1e-5f);
    EXPECT_EQ (t.finished, 2);

    // Reversing halfway turns around where the tween stands.
    t.tween->playForward();
    t.w.frame (0.5);
    t.tween->playReverse();
    t.w.frame (0.25);
    EXPECT_NEAR (t.alpha(), 0.25f, 1e-5f);
}

TEST (Tweens, ResetToBeginningAndDelay)
{
    AlphaTween t;
    t.tween->playForward();
    t.w.frame (0.5);
    t.tween->resetToBeginning();
    EXPECT_NEAR (t.alpha(), 0.0f, 1e-6f);   // applied at once
    EXPECT_FLOAT_EQ (t.tween->factor(), 0.0f);
    // Going in reverse, the beginning is the `to` end.
    t.tween->playReverse();
    t.tween->resetToBeginning();
    EXPECT_NEAR (t.alpha(), 1.0f, 1e-6f);

    AlphaTween d;
    d.tween->delay = 0.5;
    d.tween->playForward();
    d.w.frame (0.25);
    EXPECT_NEAR (d.alpha(), 1.0f, 1e-6f) << "untouched during the delay (the widget's own alpha)";
    d.w.frame (0.5);                    // 0.25 s past the delay
    EXPECT_NEAR (d.alpha(), 0.25f, 1e-5f);
}

TEST (Tweens, FinishedCallbackMayPlayItBack)
{
    AlphaTween t;
    t.tween->onFinished.add ([&t] {
        if (t.tween->isForward())
            t.tween->playReverse();
    });
    t.tween->playForward();
    for (int i = 0; i < 8; ++i)
        t.w.frame (0.25);
    EXPECT_EQ (t.finished, 2);
    EXPECT_NEAR (t.alpha(), 0.0f, 1e-5f);
}

TEST (Tweens, CurvesStylesAndTimeScale)
{
    World w;
    auto& o = w.widget ("W", 0, 0, 10, 10).object();
    auto& scale = o.addComponent<ui::TweenScale>();
    scale.from = { 0, 0, 1 };
    scale.to = { 1, 1, 1 };
    scale.duration = 1.0;
    scale.ease = ui::Ease::easeInOut;
    auto& pos = o.addComponent<ui::TweenPosition>();
    pos.from = { 0, 0, 0 };
    pos.to = { 100, 0, 0 };
    pos.duration = 1.0;
    pos.style = ui::TweenStyle::pingPong;
    w.frame (0.25);
    EXPECT_LT (o.localScale.x, 0.25f);          // eases in
    w.frame (0.25);
    EXPECT_NEAR (o.localScale.x, 0.5f, 1e-5f);  // symmetric about the middle
    w.frame (1.0);
    EXPECT_NEAR (o.localPosition.x, 50.0f, 1e-3f);   // 1.5 s: on its way back
    EXPECT_TRUE (pos.isEnabled());

    // Time scale 0 freezes a scaled tween; one that ignores the time scale goes on.
    World z;
    auto& wa = z.widget ("A", 0, 0, 10, 10);
    auto& scaled = wa.object().addComponent<ui::TweenAlpha>();
    scaled.from = 0;
    scaled.to = 1;
    scaled.ignoreTimeScale = false;
    auto& wb = z.widget ("B", 0, 0, 10, 10);
    auto& real = wb.object().addComponent<ui::TweenAlpha>();
    real.from = 0;
    real.to = 1;
    z.frame (0.1);
    z.e.timeScale = 0.0f;
    z.frame (0.5);
    EXPECT_NEAR (wa.alpha(), 0.1f, 1e-5f);
    EXPECT_NEAR (wb.alpha(), 0.6f, 1e-5f);
}
