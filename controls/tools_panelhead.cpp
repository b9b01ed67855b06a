#include "controls/tools_panelhead.h"

#include <cstdlib>

#include "platform/gui/ImageList.h"
#include "services/Utili2_text.h"
#include "services/tools_style.h"
#include "services/tools_translate.h"

TPanelHead::TPanelHead(TComponent* owner) : tmycontrol(owner) {
  ControlStyle |= csAcceptsControls;
  SetAlign(alTop);
  ownColor_ = Stil.HeadColor;
  parentColor_ = false;
  SetBounds(Left(), Top(), 200, 40);
}

void TPanelHead::SetImage(tbild b) {
  image_ = b;
  imageIndex_ = BildToImageIndex(b);
  Invalidate();
}

void TPanelHead::SetCaption(const WideString& text) {
  const int count = ParseCounts(text);
  const WideString plain = count == -1000 ? text : StripCounts(text);
  tmycontrol::SetCaption(AppendCounts(TranslateText(plain), count, -1000, -1000));
}

int TPanelHead::Anzahl() const { return ParseCounts(caption_); }

void TPanelHead::SetAnzahl(int v) {
  const WideString plain = ParseCounts(caption_) == -1000 ? caption_ : StripCounts(caption_);
  tmycontrol::SetCaption(AppendCounts(plain, v, -1000, -1000));
}

void TPanelHead::Paint() {
  tmycontrol::Paint();
  TCanvas* c = Canvas();
  c->Brush()->SetStyle(bsSolid);
  c->Brush()->SetColor(Color());
  c->FillRect(ClientRect());
  c->SetFont(*Font());
  c->Font()->SetHeight(-(std::abs(Font()->Height()) + 2));
  c->Brush()->SetStyle(bsClear);
  int x = 16;
  const int y = (Height() - std::abs(c->Font()->Height())) / 2;
  if (imageIndex_ >= 0 && ToolImages) {
    ToolImages->Draw(*c, 16, (Height() - ToolImages->Height()) / 2, imageIndex_, Enabled());
    x += ToolImages->Width() + 4;
  }
  TextOutW(x, y, caption_);
}
