// The stages that RunIntro calls between the palette upload and the fade.
#pragma once

// Opening stages: the backdrop, the logo, its zoom and its bake.
void BuildBackdrop();
void RenderLogo();
void ZoomLogo();
void BakeLogo();

// The scroller.
void LoadScrollFont();
void RunScroller();
void CompositeStrip();
void AdvanceStrip();
