#include "app/handbookcommands.h"

#include "handbooks/centerlistwindow.h"
#include "handbooks/curesyndromwindow.h"
#include "handbooks/drugswindow.h"
#include "handbooks/internetadresswindow.h"
#include "widgets/appcontext.h"

namespace app {
namespace {

// Each opening makes its window anew and frees it when it is left.
template <class Window>
std::function<void(QWidget*)> opener(AppContext& context)
{
    return [&context](QWidget* parent) {
        Window window(context, parent);
        window.exec();
    };
}

}  // namespace

void connectHandbooks(AppContext& context)
{
    context.showRecommendations = opener<TfmCureSyndrom>(context);
    context.showPharmacology = opener<TfmDrugs>(context);
    context.showCentres = opener<TfmCenter1>(context);
    context.showInternetAddresses = opener<TfmInternetAdress1>(context);
}

}  // namespace app
