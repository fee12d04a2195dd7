#include "player/errortext.h"

namespace orva3 {

QString BassErrorText(int code)
{
    switch (code) {
    case -1:
        return QStringLiteral("Не известная");
    case 0:
        return QStringLiteral("Ошибок не найдено");
    case 1:
        return QStringLiteral("Ошибка в памяти");
    case 2:
        return QStringLiteral("Не могу открыть файл");
    case 3:
        return QStringLiteral("Не найден свободный аудио драйвер");
    case 4:
        return QStringLiteral("Буфер был опустошен, повторите операцию");
    case 5:
    case 8:
    case 9:
    case 14:
        return QStringLiteral("Внутренняя");
    case 6:
        return QStringLiteral("ДАнный формат не поддерживается в данном режиме");
    case 7:
        return QStringLiteral("Не верная позиция");
    case 12:
        return QStringLiteral("Нет CD-диска в дисководе");
    case 13:
        return QStringLiteral("Не верный номер трека");
    case 16:
        return QStringLiteral("Нельзя приостановить");
    case 17:
        return QStringLiteral("Нет аудио трека");
    case 18:
        return QStringLiteral("Свободные каналы не найдены!");
    case 19:
        return QStringLiteral("an illegal type was specified");
    case 20:
        return QStringLiteral("an illegal parameter was specified");
    case 21:
        return QStringLiteral("3D не поддерживается");
    case 22:
        return QStringLiteral("EAX не поддерживается");
    case 23:
        return QStringLiteral("Не верный ID аудио устройства");
    case 24:
        return QStringLiteral("Не проигрывается");
    case 25:
        return QStringLiteral("Частота специфична для данного устройства");
    case 27:
        return QStringLiteral("Проигрывается не файл!");
    case 29:
        return QStringLiteral("no hardware voices available");
    case 31:
        return QStringLiteral("MOD - имеет сильное сжатие");
    case 32:
        return QStringLiteral("Не могу подключиться");
    case 33:
        return QStringLiteral("Не могу создать файл");
    case 34:
        return QStringLiteral("Эффекты отключены");
    case 35:
        return QStringLiteral("Канал проигрывается");
    case 37:
        return QStringLiteral("requested data is not available");
    case 38:
        return QStringLiteral("Данный канал для декодирования");
    case 39:
        return QStringLiteral("Нужная версия DirectX не установлена");
    case 40:
        return QStringLiteral("Время ожидания привышено!");
    case 41:
        return QStringLiteral("Формат Файла неизвестен");
    case 42:
        return QStringLiteral("unavailable speaker");
    default:
        return {};
    }
}

} // namespace orva3
