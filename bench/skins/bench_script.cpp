// A default-skin-sized INIT script (about 300 statements) run over a window of 50 skinned
// buttons, the way every level-0 skin application runs it.
#include "skins/script/componentowner.h"
#include "skins/script/skinscript.h"

#include <QPushButton>
#include <benchmark/benchmark.h>

using namespace orva3::skins;

namespace {

// Exposes SkinDataName as a Qt property so the script's ChangeProperty can set it by name;
// Q_OBJECT requires the moc include at the end of the file.
class BenchButton : public QPushButton {
    Q_OBJECT
    Q_PROPERTY(QString SkinDataName READ skinDataName WRITE setSkinDataName)
public:
    using QPushButton::QPushButton;
    QString skinDataName() const { return m_name; }
    void setSkinDataName(const QString &n) { m_name = n; }

private:
    QString m_name;
};

void BM_InitScript300Statements(benchmark::State &state)
{
    QWidget form;
    // This object name is the first segment of every property path in the script.
    form.setObjectName(QStringLiteral("QELMForm"));
    QString text = QStringLiteral(
        "ADDSCRIPT(\"ORVA3ROLLUP\",\"ORVA3ROLLUP\");REGISTER_EVENT(\"ORVA3ROLLUP\",\"ORVA3.ROLLUP\");");
    // Starts at 2 for the ADDSCRIPT and REGISTER_EVENT statements; each button adds six.
    int statements = 2;
    for (int i = 0; i < 50; ++i) {
        auto *b = new BenchButton(&form);
        const QString name = QStringLiteral("Button%1").arg(i);
        b->setObjectName(name);
        const QString path = QStringLiteral("QELMForm.") + name;
        text += QStringLiteral("ChangeProperty(\"%1\",\"SkinDataName\",\"btn%2\");").arg(path).arg(i);
        // Left is i * 3, so Button49 should end at x = 147, which the check after the loop
        // expects.
        text += QStringLiteral("ChangeProperty(\"%1\",\"Left\",\"%2\");").arg(path).arg(i * 3);
        text += QStringLiteral("ChangeProperty(\"%1\",\"Top\",\"%2\");").arg(path).arg(i * 2);
        text += QStringLiteral("ChangeProperty(\"%1\",\"Width\",\"23\");").arg(path);
        text += QStringLiteral("ChangeProperty(\"%1\",\"Height\",\"18\");").arg(path);
        text += QStringLiteral("ChangeProperty(\"%1\",\"Visible\",\"True\");").arg(path);
        statements += 6;
    }
    // The form is registered before any run, and the check after the loop confirms the script's
    // paths reached the buttons.
    ownership::addApplicationComponent(&form);
    script::SkinScriptInterpreter interpreter;
    for (auto _ : state) {
        interpreter.RunScript(text);
        // Resetting after each run makes every iteration start the way a new package application
        // does.
        interpreter.ResetForNewPackage();
    }
    const auto *last = form.findChild<BenchButton *>(QStringLiteral("Button49"));
    // Fails the run unless the last button has both its position (49 * 3) and its SkinDataName
    // set.
    if (!last || last->x() != 147 || last->skinDataName() != QStringLiteral("btn49"))
        state.SkipWithError("the script did not run");
    state.SetItemsProcessed(qint64(state.iterations()) * statements);
    state.counters["statements"] = statements;
}
// A fixed 1,000 iterations keeps the items-processed count at 1,000 times the statement count.
BENCHMARK(BM_InitScript300Statements)->Iterations(1000)->Unit(benchmark::kMillisecond);

} // namespace

#include "bench_script.moc"
