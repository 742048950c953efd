// The figure's title: part, type, temperatures and the base-current step.
#include "figure/FigureParts.h"

namespace qimtra::figure {

// Joins the localised words with the part's values. Each run of values goes through Ltr by itself,
// apart from the words around it.
void DrawTitle(FigureCanvas& canvas, const FigureLayout& l)
{
    const FigureContent& c = canvas.Content();
    const std::u16string type = c.pnp ? u"PNP" : u"NPN";
    std::u16string temperatures;
    // The unit follows once, after the whole list: 25 and 100 give "25, 100 °C".
    for (size_t k = 0; k < c.series.size(); ++k) {
        if (k > 0)
            temperatures += u", ";
        temperatures += ShortText(c.series[k].Tempe, canvas.Separator());
    }
    // The step is formatted with the Ib scale, as the curve labels are, so LayOut must have run
    // before.
    std::u16string title = c.texts.transistor + u" " + canvas.Ltr(c.partName + u" " + type) + u" \u2014 " +
                           c.texts.temperature + u" " + canvas.Ltr(temperatures + u" \u00b0C") + u" \u2014 " +
                           c.texts.incrementIb + u" " + canvas.Ltr(canvas.Number(c.settings.PasIb, l.ib));
    canvas.Text(Q(title), canvas.TitleFont(), Qt::black, QPointF(canvas.Size().width() / 2.0, l.titleTop),
                Qt::AlignHCenter | Qt::AlignTop);
}

}  // namespace qimtra::figure
