/*
 * Maps the engine's numeric error codes to display text by searching a fixed table. Rows with a
 * message number pass that number and the built-in text to Msg; rows with 0 return the built-in
 * text unchanged. A code not in the table yields an empty string.
 */
#include "player/errortext.h"

#include "base/language.h"

#include <iterator>

namespace orva3 {

namespace {

// The engine's codes with their language message and built-in text. Texts that were always
// English have no message.
struct ErrorRow {
    int code;
    // Several codes share one message number, for example 5, 8, 9 and 14 all use 356.
    int message; // 0: the text as it stands
    const char *text;
};

// Codes missing from the table, such as 10, 11, 15 or 26, fall through to the empty result.
constexpr ErrorRow kErrors[] = {
    {-1, 350, "Не известная"},
    {0, 351, "Ошибок не найдено"},
    {1, 352, "Ошибка в памяти"},
    {2, 353, "Не могу открыть файл"},
    {3, 354, "Не найден свободный аудио драйвер"},
    {4, 355, "Буфер был опустошен, повторите операцию"},
    {5, 356, "Внутренняя"},
    {6, 357, "ДАнный формат не поддерживается в данном режиме"},
    {7, 358, "Не верная позиция"},
    {8, 356, "Внутренняя"},
    {9, 356, "Внутренняя"},
    {12, 359, "Нет CD-диска в дисководе"},
    {13, 360, "Не верный номер трека"},
    {14, 356, "Внутренняя"},
    {16, 361, "Нельзя приостановить"},
    {17, 362, "Нет аудио трека"},
    {18, 363, "Свободные каналы не найдены!"},
    {19, 0, "an illegal type was specified"},
    {20, 0, "an illegal parameter was specified"},
    {21, 364, "3D не поддерживается"},
    {22, 365, "EAX не поддерживается"},
    {23, 366, "Не верный ID аудио устройства"},
    {24, 367, "Не проигрывается"},
    {25, 368, "Частота специфична для данного устройства"},
    {27, 369, "Проигрывается не файл!"},
    {29, 0, "no hardware voices available"},
    {31, 370, "MOD - имеет сильное сжатие"},
    {32, 371, "Не могу подключиться"},
    {33, 372, "Не могу создать файл"},
    {34, 373, "Эффекты отключены"},
    {35, 374, "Канал проигрывается"},
    {37, 0, "requested data is not available"},
    {38, 375, "Данный канал для декодирования"},
    {39, 376, "Нужная версия DirectX не установлена"},
    {40, 377, "Время ожидания привышено!"},
    {41, 378, "Формат Файла неизвестен"},
    {42, 0, "unavailable speaker"},
};

} // namespace

QString BassErrorText(int code)
{
    // This is a linear search; the first row whose code matches wins.
    for (const ErrorRow &row : kErrors)
        if (row.code == code) {
            const QString text = QString::fromUtf8(row.text);
            return row.message ? Msg(row.message, text) : text;
        }
    return {};
}

} // namespace orva3
