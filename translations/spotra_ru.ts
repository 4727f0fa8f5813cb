<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ru_RU">
<context>
    <name>spotra::AboutDialog</name>
    <message>
        <source>Spotra %1</source>
        <translation>Spotra, версия %1</translation>
    </message>
    <message>
        <source>Left mouse button on the picture - placing a new </source>
        <translation>Левая кнопка мыши на картинке - установка новой </translation>
    </message>
    <message>
        <source>marker</source>
        <translation>метки</translation>
    </message>
    <message>
        <source>Right mouse button on a free place - erasing the </source>
        <translation>Правая кнопка мыши на свободном месте - стирание </translation>
    </message>
    <message>
        <source>last marker</source>
        <translation>последней метки</translation>
    </message>
    <message>
        <source>Right mouse button on a marker - erasing this </source>
        <translation>Правая кнопка мыши на точке - стирание данной </translation>
    </message>
    <message>
        <source>marker</source>
        <comment>the marker under the pointer</comment>
        <translation>метки</translation>
    </message>
    <message>
        <source>Besides, markers can be dragged about the picture </source>
        <translation>Кроме того, метки можно «таскать» по картинке с </translation>
    </message>
    <message>
        <source>with the mouse</source>
        <translation>помощью мыши</translation>
    </message>
    <message>
        <source>About</source>
        <translation>О программе</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
</context>
<context>
    <name>spotra::AppError</name>
    <message>
        <source>Out of memory</source>
        <translation>Недостаточно памяти</translation>
    </message>
    <message>
        <source>Can not save mask to a %1 file</source>
        <translation>Нельзя сохранить маску в файл %1</translation>
    </message>
    <message>
        <source>No such file or directory</source>
        <translation>Нет такого файла или каталога</translation>
    </message>
    <message>
        <source>Not a directory</source>
        <translation>Это не каталог</translation>
    </message>
    <message>
        <source>Is a directory</source>
        <translation>Это каталог</translation>
    </message>
    <message>
        <source>Permission denied</source>
        <translation>Отказано в доступе</translation>
    </message>
    <message>
        <source>Operation not permitted</source>
        <translation>Операция не позволена</translation>
    </message>
    <message>
        <source>Read-only file system</source>
        <translation>Файловая система доступна только для чтения</translation>
    </message>
    <message>
        <source>No space left on device</source>
        <translation>На устройстве не осталось свободного места</translation>
    </message>
    <message>
        <source>Disk quota exceeded</source>
        <translation>Превышена дисковая квота</translation>
    </message>
    <message>
        <source>File too large</source>
        <translation>Файл слишком велик</translation>
    </message>
    <message>
        <source>Too many open files in this program</source>
        <translation>Слишком много открытых файлов в этой программе</translation>
    </message>
    <message>
        <source>Too many open files in the system</source>
        <translation>Слишком много открытых файлов в системе</translation>
    </message>
    <message>
        <source>Input/output error</source>
        <translation>Ошибка ввода-вывода</translation>
    </message>
    <message>
        <source>Too many levels of symbolic links</source>
        <translation>Слишком много уровней символьных ссылок</translation>
    </message>
    <message>
        <source>File name too long</source>
        <translation>Слишком длинное имя файла</translation>
    </message>
    <message>
        <source>Cannot allocate memory</source>
        <translation>Невозможно выделить память</translation>
    </message>
    <message>
        <source>No such device or address</source>
        <translation>Нет такого устройства или адреса</translation>
    </message>
    <message>
        <source>Value too large for defined data type</source>
        <translation>Значение слишком велико для этого типа данных</translation>
    </message>
    <message>
        <source>The file is busy</source>
        <translation>Файл занят</translation>
    </message>
    <message>
        <source>Markers not added because the store is full (%2 at most): %1</source>
        <translation>Не добавлено меток, потому что хранилище заполнено (не больше %2): %1</translation>
    </message>
</context>
<context>
    <name>spotra::BackgroundReading</name>
    <message>
        <source>Cancel</source>
        <translation>Отмена</translation>
    </message>
</context>
<context>
    <name>spotra::ClassNamesDialog</name>
    <message>
        <source>Class names</source>
        <translation>Имена классов</translation>
    </message>
    <message>
        <source>A name for each class, shown beside its letter and written into the exports. Empty: the letter alone.</source>
        <translation>Имя каждого класса: оно показывается рядом с буквой и записывается при экспорте. Пусто — только буква.</translation>
    </message>
</context>
<context>
    <name>spotra::CodecMessages</name>
    <message>
        <source>%1 bits per pixel</source>
        <translation>%1 бит на пиксель</translation>
    </message>
    <message>
        <source>%1 colour planes instead of 1</source>
        <translation>%1 цветовых плоскостей вместо 1</translation>
    </message>
    <message>
        <source>compression %1 with %2 bits per pixel</source>
        <translation>сжатие %1 при %2 битах на пиксель</translation>
    </message>
    <message>
        <source>a picture of %1 x %2 pixels</source>
        <translation>изображение %1 x %2 пикселей</translation>
    </message>
    <message>
        <source>the colour mask 0x%1 is not one run of bits within the pixel</source>
        <translation>цветовая маска 0x%1 не является одной непрерывной группой битов в пикселе</translation>
    </message>
    <message>
        <source>the file ends inside its file header</source>
        <translation>файл обрывается внутри заголовка файла</translation>
    </message>
    <message>
        <source>the file does not start with BM</source>
        <translation>файл не начинается с BM</translation>
    </message>
    <message>
        <source>the file ends inside its information header</source>
        <translation>файл обрывается внутри информационного заголовка</translation>
    </message>
    <message>
        <source>an information header of %1 bytes</source>
        <translation>информационный заголовок длиной %1 байт</translation>
    </message>
    <message>
        <source>the file ends inside its bit-field masks</source>
        <translation>файл обрывается внутри битовых масок</translation>
    </message>
    <message>
        <source>the file ends inside its colour table</source>
        <translation>файл обрывается внутри таблицы цветов</translation>
    </message>
    <message>
        <source>the file ends before its pixel data</source>
        <translation>файл обрывается до данных пикселей</translation>
    </message>
    <message>
        <source>the file ends inside its pixel data</source>
        <translation>файл обрывается внутри данных пикселей</translation>
    </message>
    <message>
        <source>Bitmap image is not valid</source>
        <translation>Недопустимый точечный рисунок</translation>
    </message>
    <message>
        <source>the file is empty</source>
        <translation>файл пуст</translation>
    </message>
    <message>
        <source>Stream read error</source>
        <translation>Ошибка чтения потока</translation>
    </message>
    <message>
        <source>Stream write error</source>
        <translation>Ошибка записи потока</translation>
    </message>
    <message>
        <source>JPEG error #%1</source>
        <translation>Ошибка JPEG #%1</translation>
    </message>
    <message>
        <source>the name says %1, but the file does not start as one</source>
        <translation>по имени это %1, но файл начинается не так</translation>
    </message>
    <message>
        <source>TIFF image is not valid</source>
        <translation>Недопустимое изображение TIFF</translation>
    </message>
    <message>
        <source>TIFF with %1 is not supported</source>
        <translation>TIFF с %1 не поддерживается</translation>
    </message>
    <message>
        <source>PNG image is not valid</source>
        <translation>Недопустимое изображение PNG</translation>
    </message>
    <message>
        <source>Invalid numeric input</source>
        <translation>Недопустимое числовое значение</translation>
    </message>
    <message>
        <source>Invalid numeric input on line %1</source>
        <translation>Недопустимое числовое значение в строке %1</translation>
    </message>
    <message>
        <source>The file ends early: the lower part of the picture is missing</source>
        <translation>Файл обрывается: нижней части изображения нет</translation>
    </message>
    <message>
        <source>%1 ends early: the lower part of the picture is missing</source>
        <translation>%1 обрывается: нижней части изображения нет</translation>
    </message>
    <message>
        <source>Too many progressive scans for a picture of this size</source>
        <translation>Слишком много прогрессивных проходов для картинки такого размера</translation>
    </message>
    <message>
        <source>the file ends before the picture does</source>
        <translation>файл обрывается раньше, чем изображение</translation>
    </message>
    <message>
        <source>tiles of %1 x %2 pixels</source>
        <translation>тайлами %1 x %2 пикселей</translation>
    </message>
    <message>
        <source>a transparency mask</source>
        <translation>маской прозрачности</translation>
    </message>
    <message>
        <source>CMYK colour</source>
        <translation>цветом CMYK</translation>
    </message>
    <message>
        <source>YCbCr colour</source>
        <translation>цветом YCbCr</translation>
    </message>
    <message>
        <source>L*a*b* colour</source>
        <translation>цветом L*a*b*</translation>
    </message>
    <message>
        <source>LogLuv colour</source>
        <translation>цветом LogLuv</translation>
    </message>
    <message>
        <source>colour space %1</source>
        <translation>цветовым пространством %1</translation>
    </message>
    <message>
        <source>the picture has no width or no height</source>
        <translation>у изображения нет ширины или высоты</translation>
    </message>
    <message>
        <source>the file, of %1 bytes, is far too short for the %2 x %3 pixels it declares</source>
        <translation>файл размером %1 байт слишком мал для заявленных в нём %2 × %3 пикселей</translation>
    </message>
    <message>
        <source>compression %1</source>
        <translation>сжатием %1</translation>
    </message>
    <message>
        <source>%1 samples per pixel</source>
        <translation>числом отсчётов на пиксель %1</translation>
    </message>
    <message>
        <source>a palette and %1 samples per pixel</source>
        <translation>палитрой и числом отсчётов на пиксель %1</translation>
    </message>
    <message>
        <source>%1-bit floating-point samples</source>
        <translation>%1-битными отсчётами с плавающей точкой</translation>
    </message>
    <message>
        <source>sample format %1</source>
        <translation>форматом отсчётов %1</translation>
    </message>
    <message>
        <source>%1 bits per sample</source>
        <translation>числом бит на отсчёт %1</translation>
    </message>
    <message>
        <source>the palette picture has no palette</source>
        <translation>у изображения с палитрой нет палитры</translation>
    </message>
    <message>
        <source>the picture&apos;s description in the file is empty</source>
        <translation>описание изображения в файле пусто</translation>
    </message>
    <message>
        <source>the file points to a picture description where there is none</source>
        <translation>файл указывает на описание изображения там, где его нет</translation>
    </message>
    <message>
        <source>the file points to a picture description past its end</source>
        <translation>файл указывает на описание изображения за своим концом</translation>
    </message>
    <message>
        <source>the picture&apos;s description runs past the end of the file</source>
        <translation>описание изображения выходит за конец файла</translation>
    </message>
    <message>
        <source>the file is too short to be a TIFF</source>
        <translation>файл слишком короток для TIFF</translation>
    </message>
    <message>
        <source>a field of the picture&apos;s description claims more values than the file holds</source>
        <translation>поле описания изображения заявляет больше значений, чем есть в файле</translation>
    </message>
    <message>
        <source>the picture&apos;s description does not give its height</source>
        <translation>в описании изображения нет его высоты</translation>
    </message>
    <message>
        <source>the picture&apos;s description does not give its width</source>
        <translation>в описании изображения нет его ширины</translation>
    </message>
    <message>
        <source>the picture&apos;s description does not say where its data lie</source>
        <translation>в описании изображения не сказано, где лежат его данные</translation>
    </message>
    <message>
        <source>the picture&apos;s description lacks its &quot;%1&quot; field</source>
        <translation>в описании изображения нет поля «%1»</translation>
    </message>
    <message>
        <source>more than %1 pixels a side</source>
        <translation>стороной более %1 пикселей</translation>
    </message>
    <message>
        <source>strips instead of tiles</source>
        <translation>полосами вместо тайлов</translation>
    </message>
    <message>
        <source>colour space %1 at %2 bits</source>
        <translation>цветовым пространством %1 при %2 битах</translation>
    </message>
    <message>
        <source>the tile size is zero</source>
        <translation>размер тайла равен нулю</translation>
    </message>
    <message>
        <source>%1 tiles in one picture are far too many</source>
        <translation>%1 тайлов в одном изображении — слишком много</translation>
    </message>
    <message>
        <source>the file lists fewer tiles than the picture needs</source>
        <translation>в файле указано меньше тайлов, чем нужно изображению</translation>
    </message>
    <message>
        <source>a reduced level of %1 x %2 pixels is not smaller than the level before it</source>
        <translation>уменьшенный уровень %1 x %2 пикселей не меньше предыдущего уровня</translation>
    </message>
    <message>
        <source>a reduced level has other samples than the full picture</source>
        <translation>отсчёты уменьшенного уровня отличаются от отсчётов полного изображения</translation>
    </message>
</context>
<context>
    <name>spotra::CommandLine</name>
    <message>
        <source>Count objects on a picture by hand.</source>
        <translation>Ручной подсчёт объектов на картинке.</translation>
    </message>
    <message>
        <source>A picture to open at start, as File &gt; Open image would, or a folder of pictures to open as a study, as File &gt; Open folder would (a name or a file:// URL).</source>
        <translation>Картинка, которую открыть при запуске, как это делает Файл &gt; Открыть изображение, или папка картинок, которую открыть как серию, как это делает Файл &gt; Открыть папку (имя или адрес file://).</translation>
    </message>
    <message>
        <source>Compare the count in the marker text file %1 with the one in %2, class by class, and print the agreement as CSV: --compare %2 %1.</source>
        <translation>Сравнить подсчёт в текстовом файле меток %1 с подсчётом в %2, по классам, и вывести согласие в виде CSV: --compare %2 %1.</translation>
    </message>
    <message>
        <source>With --compare: pair markers whose centres lie at most %1 pixels apart (0 to %2; default %3).</source>
        <translation>С --compare: сопоставлять метки, центры которых лежат друг от друга не дальше чем на %1 пикселей (от 0 до %2; по умолчанию %3).</translation>
    </message>
    <message>
        <source>--compare takes two marker text files, %1 and %2; %3 given.</source>
        <translation>--compare принимает два текстовых файла меток, %1 и %2; задано: %3.</translation>
    </message>
    <message>
        <source>--radius takes a number of pixels from 0 to %1, not &apos;%2&apos;.</source>
        <translation>--radius принимает число пикселей от 0 до %1, а не &apos;%2&apos;.</translation>
    </message>
    <message>
        <source>--radius belongs to --compare.</source>
        <translation>--radius задаётся только вместе с --compare.</translation>
    </message>
    <message>
        <source>one picture at most, %1 given.</source>
        <translation>не больше одной картинки, задано: %1.</translation>
    </message>
    <message>
        <source>%1 Try --help.</source>
        <translation>%1 См. --help.</translation>
    </message>
    <message>
        <source>Find the objects on the picture, as Edit &gt; Propose markers does, and print them as a marker text file of class R: --propose %1.</source>
        <translation>Найти объекты на картинке, как это делает Правка &gt; Предложить метки, и вывести их в виде текстового файла меток класса R: --propose %1.</translation>
    </message>
    <message>
        <source>With --propose: the objects&apos; diameter in picture pixels (3 to half the picture&apos;s shorter side; default %1).</source>
        <translation>С --propose: диаметр объектов в пикселях картинки (от 3 до половины меньшей стороны картинки; по умолчанию %1).</translation>
    </message>
    <message>
        <source>With --propose: bright objects on a dark ground or dark ones on a bright ground (bright or dark; default guessed from the picture).</source>
        <translation>С --propose: светлые объекты на тёмном фоне или тёмные на светлом (bright или dark; по умолчанию определяется по картинке).</translation>
    </message>
    <message>
        <source>With --propose: the values the objects are seen in (brightness, red, green or blue; default brightness).</source>
        <translation>С --propose: значения, в которых видны объекты (brightness, red, green или blue; по умолчанию brightness).</translation>
    </message>
    <message>
        <source>With --propose: %1 to %2, higher finds fainter objects (default %3).</source>
        <translation>С --propose: от %1 до %2, чем больше, тем более слабые объекты находятся (по умолчанию %3).</translation>
    </message>
    <message>
        <source>--diameter takes a whole number of pixels from %1, not &apos;%2&apos;.</source>
        <translation>--diameter принимает целое число пикселей от %1, а не &apos;%2&apos;.</translation>
    </message>
    <message>
        <source>--objects takes bright or dark, not &apos;%1&apos;.</source>
        <translation>--objects принимает bright или dark, а не &apos;%1&apos;.</translation>
    </message>
    <message>
        <source>--channel takes brightness, red, green or blue, not &apos;%1&apos;.</source>
        <translation>--channel принимает brightness, red, green или blue, а не &apos;%1&apos;.</translation>
    </message>
    <message>
        <source>--sensitivity takes a whole number from %1 to %2, not &apos;%3&apos;.</source>
        <translation>--sensitivity принимает целое число от %1 до %2, а не &apos;%3&apos;.</translation>
    </message>
    <message>
        <source>--compare and --propose go one at a time.</source>
        <translation>--compare и --propose задаются по одному.</translation>
    </message>
    <message>
        <source>--propose takes one picture; %1 given.</source>
        <translation>--propose принимает одну картинку; задано: %1.</translation>
    </message>
    <message>
        <source>--%1 belongs to --propose.</source>
        <translation>--%1 задаётся только вместе с --propose.</translation>
    </message>
    <message>
        <source>REFERENCE</source>
        <comment>the help&apos;s name of the reference count&apos;s file</comment>
        <translation>ЭТАЛОН</translation>
    </message>
    <message>
        <source>COUNT</source>
        <comment>the help&apos;s name of the compared count&apos;s file</comment>
        <translation>ПОДСЧЁТ</translation>
    </message>
    <message>
        <source>PICTURE</source>
        <comment>the help&apos;s name of the picture searched</comment>
        <translation>КАРТИНКА</translation>
    </message>
    <message>
        <source>R</source>
        <comment>the help&apos;s name of the value of --radius</comment>
        <translation>РАДИУС</translation>
    </message>
    <message>
        <source>D</source>
        <comment>the help&apos;s name of the value of --diameter</comment>
        <translation>ДИАМЕТР</translation>
    </message>
    <message>
        <source>S</source>
        <comment>the help&apos;s name of the value of --sensitivity</comment>
        <translation>ЧУВСТВИТЕЛЬНОСТЬ</translation>
    </message>
    <message>
        <source>channel</source>
        <comment>the help&apos;s name of the value of --channel</comment>
        <translation>канал</translation>
    </message>
    <message>
        <source>picture</source>
        <comment>the help&apos;s name of the picture opened at start</comment>
        <translation>картинка</translation>
    </message>
    <message>
        <source>Rewrite the markers of the file %1 into the file %2, each of the type its name gives (.txt marker text, .csv, .geojson or .json, .xml for ImageJ&apos;s Cell Counter): --convert %1 %2.</source>
        <translation>Переписать метки из файла %1 в файл %2, каждый того типа, что даёт его имя (.txt — текстовый файл меток, .csv, .geojson или .json, .xml — файл Cell Counter из ImageJ): --convert %1 %2.</translation>
    </message>
    <message>
        <source>IN</source>
        <comment>the help&apos;s name of the file converted</comment>
        <translation>ИСХОДНЫЙ</translation>
    </message>
    <message>
        <source>OUT</source>
        <comment>the help&apos;s name of the file written</comment>
        <translation>ИТОГОВЫЙ</translation>
    </message>
    <message>
        <source>With --convert or --measure: the classes&apos; names, as in &quot;R=Ki-67 positive,G=negative&quot;.</source>
        <translation>С --convert или --measure: имена классов, например &quot;R=Ki-67 positive,G=negative&quot;.</translation>
    </message>
    <message>
        <source>LIST</source>
        <comment>the help&apos;s name of the value of --names</comment>
        <translation>СПИСОК</translation>
    </message>
    <message>
        <source>Print as CSV what lies on the picture under each marker of the marker file %2: --measure %1 %2.</source>
        <translation>Вывести в CSV, что лежит на картинке под каждой меткой из файла меток %2: --measure %1 %2.</translation>
    </message>
    <message>
        <source>With --measure: the markers&apos; size in picture pixels (%1 to %2; default %3).</source>
        <translation>С --measure: размер меток в пикселях картинки (от %1 до %2; по умолчанию %3).</translation>
    </message>
    <message>
        <source>S</source>
        <comment>the help&apos;s name of the value of --size</comment>
        <translation>РАЗМЕР</translation>
    </message>
    <message>
        <source>--names belongs to --convert or --measure.</source>
        <translation>--names задаётся только вместе с --convert или --measure.</translation>
    </message>
    <message>
        <source>--size belongs to --measure.</source>
        <translation>--size задаётся только вместе с --measure.</translation>
    </message>
    <message>
        <source>--compare, --propose, --convert and --measure go one at a time.</source>
        <translation>--compare, --propose, --convert и --measure задаются по одному.</translation>
    </message>
    <message>
        <source>--%1 does not go with --convert or --measure.</source>
        <translation>--%1 не задаётся вместе с --convert или --measure.</translation>
    </message>
    <message>
        <source>--names takes names as in &quot;R=Ki-67 positive,G=negative&quot;, not &apos;%1&apos;.</source>
        <translation>--names принимает имена вида &quot;R=Ki-67 positive,G=negative&quot;, а не &apos;%1&apos;.</translation>
    </message>
    <message>
        <source>--measure takes a picture and a marker file; %1 given.</source>
        <translation>--measure принимает картинку и файл меток; задано: %1.</translation>
    </message>
    <message>
        <source>--size takes a whole number of pixels from %1 to %2, not &apos;%3&apos;.</source>
        <translation>--size принимает целое число пикселей от %1 до %2, а не &apos;%3&apos;.</translation>
    </message>
    <message>
        <source>--convert takes two marker files, %1 and %2; %3 given.</source>
        <translation>--convert принимает два файла меток, %1 и %2; задано: %3.</translation>
    </message>
    <message>
        <source>--region-counts goes alone, without --compare or --propose.</source>
        <translation>--region-counts задаётся отдельно, без --compare и --propose.</translation>
    </message>
    <message>
        <source>TARGET</source>
        <comment>the help&apos;s name of the folder or picture of --region-counts</comment>
        <translation>ЦЕЛЬ</translation>
    </message>
    <message>
        <source>MARKERS</source>
        <comment>the help&apos;s name of the value of --markers</comment>
        <translation>МЕТКИ</translation>
    </message>
    <message>
        <source>REGIONS</source>
        <comment>the help&apos;s name of the value of --regions</comment>
        <translation>ОБЛАСТИ</translation>
    </message>
    <message>
        <source>SPACING</source>
        <comment>the help&apos;s name of the value of --grid</comment>
        <translation>ШАГ</translation>
    </message>
    <message>
        <source>SIZE</source>
        <comment>the help&apos;s name of the value of --scale</comment>
        <translation>РАЗМЕР</translation>
    </message>
    <message>
        <source>UNIT</source>
        <comment>the help&apos;s name of the value of --density-unit</comment>
        <translation>ЕДИНИЦА</translation>
    </message>
    <message>
        <source>Print the markers counted in each region, on the whole picture and in each grid cell, with the areas and the densities, as CSV: --region-counts %1, a study folder (its counts, regions and scales as the study keeps them) or a picture.</source>
        <translation>Вывести в CSV число меток в каждой области, на всей картинке и в каждой ячейке сетки, с площадями и плотностями: --region-counts %1, папка исследования (её подсчёты, области и масштабы, как их хранит исследование) или картинка.</translation>
    </message>
    <message>
        <source>With --region-counts of a picture: the marker text file %1 counted.</source>
        <translation>С --region-counts для картинки: текстовый файл меток %1, которые считаются.</translation>
    </message>
    <message>
        <source>With --region-counts of a picture: the regions file %1 (GeoJSON) counted in.</source>
        <translation>С --region-counts для картинки: файл областей %1 (GeoJSON), в которых считаются метки.</translation>
    </message>
    <message>
        <source>With --region-counts: count in the cells of a grid of %1 pixels too.</source>
        <translation>С --region-counts: считать также в ячейках сетки с шагом %1 пикселей.</translation>
    </message>
    <message>
        <source>With --region-counts of a picture: the size %1 of a pixel, a number and nm, um, mm, cm or m (as 0.25um), instead of the one the picture or its regions file states.</source>
        <translation>С --region-counts для картинки: размер пикселя %1, число и nm, um, mm, cm или m (например 0.25um), вместо указанного в картинке или в её файле областей.</translation>
    </message>
    <message>
        <source>With --region-counts: the area %1 densities are given per: mm2, um2, cm2, m2, ha or mpx (default mm2 for a picture with a scale, mpx for one without).</source>
        <translation>С --region-counts: единица площади %1, на которую даются плотности: mm2, um2, cm2, m2, ha или mpx (по умолчанию mm2 для картинки с масштабом, mpx для картинки без него).</translation>
    </message>
    <message>
        <source>--%1 belongs to --region-counts.</source>
        <translation>--%1 относится к --region-counts.</translation>
    </message>
    <message>
        <source>--region-counts takes one folder or picture, %1; %2 given.</source>
        <translation>--region-counts принимает одну папку или картинку, %1; задано: %2.</translation>
    </message>
    <message>
        <source>--grid takes a whole number of pixels from 1, not &apos;%1&apos;.</source>
        <translation>--grid принимает целое число пикселей от 1, а не &apos;%1&apos;.</translation>
    </message>
    <message>
        <source>--density-unit takes mm2, um2, cm2, m2, ha or mpx, not &apos;%1&apos;.</source>
        <translation>--density-unit принимает mm2, um2, cm2, m2, ha или mpx, а не &apos;%1&apos;.</translation>
    </message>
    <message>
        <source>--%1 belongs to --region-counts of a picture, not of a folder.</source>
        <translation>--%1 относится к --region-counts для картинки, а не для папки.</translation>
    </message>
</context>
<context>
    <name>spotra::ComparisonLegend</name>
    <message>
        <source>Matched: joined by a line</source>
        <translation>Совпало: пары соединены линией</translation>
    </message>
    <message>
        <source>Missed: in the reference only</source>
        <translation>Пропущено: есть только в эталоне</translation>
    </message>
    <message>
        <source>Extra: in the window only</source>
        <translation>Лишние: есть только в окне</translation>
    </message>
</context>
<context>
    <name>spotra::ComparisonPanel</name>
    <message>
        <source>Window</source>
        <translation>Окно</translation>
    </message>
    <message>
        <source>Reference</source>
        <translation>Эталон</translation>
    </message>
    <message>
        <source>Matched</source>
        <translation>Совпало</translation>
    </message>
    <message>
        <source>Missed</source>
        <translation>Пропущено</translation>
    </message>
    <message>
        <source>Extra</source>
        <translation>Лишние</translation>
    </message>
    <message>
        <source>Precision</source>
        <translation>Точность</translation>
    </message>
    <message>
        <source>Recall</source>
        <translation>Полнота</translation>
    </message>
    <message>
        <source>F1</source>
        <translation>F-мера</translation>
    </message>
    <message>
        <source>Comparison</source>
        <translation>Сравнение</translation>
    </message>
    <message>
        <source>All</source>
        <translation>Все</translation>
    </message>
    <message>
        <source>&amp;Radius (pixels):</source>
        <translation>&amp;Радиус (пикселей):</translation>
    </message>
    <message>
        <source>Markers of one class are paired when their centres lie at most this far apart</source>
        <translation>Метки одного класса сопоставляются, когда их центры лежат не дальше этого расстояния друг от друга</translation>
    </message>
    <message>
        <source>Export comparison...</source>
        <translation>Экспорт сравнения...</translation>
    </message>
    <message>
        <source>Write the table to a CSV file</source>
        <translation>Записать таблицу в файл CSV</translation>
    </message>
    <message>
        <source>Reference: %1</source>
        <translation>Эталон: %1</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Отмена</translation>
    </message>
    <message>
        <source>Stop comparing and end the comparison</source>
        <translation>Прервать расчёт и закончить сравнение</translation>
    </message>
    <message>
        <source>Comparison cancelled.</source>
        <translation>Сравнение прервано.</translation>
    </message>
    <message>
        <source>Comparing...</source>
        <translation>Сравнение...</translation>
    </message>
</context>
<context>
    <name>spotra::EditHistory</name>
    <message>
        <source>add marker</source>
        <translation>установку метки</translation>
    </message>
    <message>
        <source>remove marker</source>
        <translation>стирание метки</translation>
    </message>
    <message>
        <source>drag marker</source>
        <translation>перемещение метки</translation>
    </message>
    <message>
        <source>resize markers</source>
        <translation>изменение размера меток</translation>
    </message>
    <message>
        <source>clear markers</source>
        <translation>очистку меток</translation>
    </message>
    <message>
        <source>change marker class</source>
        <translation>смену класса метки</translation>
    </message>
    <message>
        <source>clear static markers</source>
        <translation>очистку статических меток</translation>
    </message>
    <message>
        <source>open mask</source>
        <translation>открытие маски</translation>
    </message>
    <message>
        <source>import markers</source>
        <translation>импорт меток</translation>
    </message>
    <message>
        <source>add proposed markers</source>
        <translation>добавление предложенных меток</translation>
    </message>
    <message>
        <source>levels</source>
        <translation>уровни</translation>
    </message>
    <message>
        <source>set scale</source>
        <translation>установку масштаба</translation>
    </message>
    <message>
        <source>remove scale</source>
        <translation>удаление масштаба</translation>
    </message>
    <message>
        <source>add region</source>
        <translation>добавление области</translation>
    </message>
    <message>
        <source>import regions</source>
        <translation>импорт областей</translation>
    </message>
    <message>
        <source>remove region</source>
        <translation>удаление области</translation>
    </message>
    <message>
        <source>move region</source>
        <translation>перемещение области</translation>
    </message>
    <message>
        <source>reshape region</source>
        <translation>изменение формы области</translation>
    </message>
    <message>
        <source>rename region</source>
        <translation>переименование области</translation>
    </message>
</context>
<context>
    <name>spotra::ErrorBox</name>
    <message>
        <source>File: %1</source>
        <translation>Файл: %1</translation>
    </message>
</context>
<context>
    <name>spotra::ExchangeMessages</name>
    <message>
        <source>%1, line %2: %3</source>
        <translation>%1, строка %2: %3</translation>
    </message>
    <message>
        <source>%1, feature %2: %3</source>
        <translation>%1, объект %2: %3</translation>
    </message>
    <message>
        <source>%1: larger than %2 MiB, which no marker file of this type needs</source>
        <translation>%1: больше %2 МиБ, а файлу меток этого типа столько не нужно</translation>
    </message>
    <message>
        <source>%1: the marker file&apos;s type is not known by its name (.txt, .csv, .geojson, .json, .xml)</source>
        <translation>%1: тип файла меток не распознан по имени (.txt, .csv, .geojson, .json, .xml)</translation>
    </message>
    <message>
        <source>the header has no %1 column</source>
        <translation>в заголовке нет столбца %1</translation>
    </message>
    <message>
        <source>the header has neither a class nor a name column</source>
        <translation>в заголовке нет ни столбца class, ни столбца name</translation>
    </message>
    <message>
        <source>&apos;%1&apos; is no class letter or class name</source>
        <translation>&apos;%1&apos; — не буква и не имя класса</translation>
    </message>
    <message>
        <source>&apos;%1&apos; is no number</source>
        <translation>&apos;%1&apos; — не число</translation>
    </message>
    <message>
        <source>%1 is out of range</source>
        <translation>%1 вне допустимого диапазона</translation>
    </message>
    <message>
        <source>a quoted field is not closed</source>
        <translation>поле в кавычках не закрыто</translation>
    </message>
    <message>
        <source>a record is longer than %1 bytes</source>
        <translation>запись длиннее %1 байт</translation>
    </message>
    <message>
        <source>not valid JSON (%1)</source>
        <translation>недопустимый JSON (%1)</translation>
    </message>
    <message>
        <source>not a GeoJSON FeatureCollection, Feature or list of features</source>
        <translation>не FeatureCollection, не Feature и не список объектов GeoJSON</translation>
    </message>
    <message>
        <source>not a GeoJSON Feature</source>
        <translation>не объект Feature GeoJSON</translation>
    </message>
    <message>
        <source>a %1 where points are expected</source>
        <translation>%1 там, где ожидаются точки</translation>
    </message>
    <message>
        <source>the coordinates are not a list of points [x, y]</source>
        <translation>координаты — не список точек [x, y]</translation>
    </message>
    <message>
        <source>the feature has no classification</source>
        <translation>у объекта нет классификации</translation>
    </message>
    <message>
        <source>not valid XML (%1)</source>
        <translation>недопустимый XML (%1)</translation>
    </message>
    <message>
        <source>not an ImageJ Cell Counter marker file</source>
        <translation>не файл меток Cell Counter из ImageJ</translation>
    </message>
    <message>
        <source>a marker without %1</source>
        <translation>метка без %1</translation>
    </message>
    <message>
        <source>Markers left out: %1 of types other than 1 to 4, %2 on slices other than the first</source>
        <translation>Пропущено меток: %1 других типов, кроме 1–4, %2 не на первом срезе</translation>
    </message>
</context>
<context>
    <name>spotra::FileFilters</name>
    <message>
        <source>All files</source>
        <translation>Все файлы</translation>
    </message>
    <message>
        <source>All supported formats</source>
        <translation>Все поддерживаемые форматы</translation>
    </message>
    <message>
        <source>Text files</source>
        <translation>Текстовые файлы</translation>
    </message>
    <message>
        <source>CSV files</source>
        <translation>Файлы CSV</translation>
    </message>
</context>
<context>
    <name>spotra::FileMessages</name>
    <message>
        <source>Cannot open file %1</source>
        <translation>Не удаётся открыть файл %1</translation>
    </message>
    <message>
        <source>Is a directory</source>
        <translation>Это каталог</translation>
    </message>
    <message>
        <source>Not a regular file</source>
        <translation>Это не обычный файл</translation>
    </message>
    <message>
        <source>Is a symbolic link</source>
        <translation>Это символическая ссылка</translation>
    </message>
    <message>
        <source>Is an executable file</source>
        <translation>Это исполняемый файл</translation>
    </message>
    <message>
        <source>Cannot create file %1</source>
        <translation>Не удаётся создать файл %1</translation>
    </message>
    <message>
        <source>File not found</source>
        <translation>Файл не найден</translation>
    </message>
    <message>
        <source>Invalid filename</source>
        <translation>Недопустимое имя файла</translation>
    </message>
    <message>
        <source>File access denied</source>
        <translation>Доступ к файлу запрещён</translation>
    </message>
    <message>
        <source>Too many open files</source>
        <translation>Слишком много открытых файлов</translation>
    </message>
    <message>
        <source>I/O error %1</source>
        <translation>Ошибка ввода-вывода %1</translation>
    </message>
</context>
<context>
    <name>spotra::GridCellsTableModel</name>
    <message>
        <source>%1 (partial)</source>
        <translation>%1 (неполная)</translation>
    </message>
    <message>
        <source>Row</source>
        <translation>Строка</translation>
    </message>
    <message>
        <source>Column</source>
        <translation>Столбец</translation>
    </message>
    <message>
        <source>Total</source>
        <translation>Всего</translation>
    </message>
    <message>
        <source>Area, px</source>
        <translation>Площадь, пикс.</translation>
    </message>
    <message>
        <source>Total %1</source>
        <translation>Всего %1</translation>
    </message>
</context>
<context>
    <name>spotra::HistoryActions</name>
    <message>
        <source>&amp;Undo</source>
        <translation>&amp;Отменить</translation>
    </message>
    <message>
        <source>&amp;Redo</source>
        <translation>&amp;Повторить</translation>
    </message>
</context>
<context>
    <name>spotra::KeptCountChooser</name>
    <message>
        <source>Recover last count</source>
        <translation>Восстановить последний подсчёт</translation>
    </message>
    <message>
        <source>Several counts are kept. Choose the one to bring back:</source>
        <translation>Сохранено несколько подсчётов. Выберите, какой вернуть:</translation>
    </message>
    <message>
        <source>the start picture</source>
        <translation>начальная картинка</translation>
    </message>
    <message>
        <source>%1 (markers: %2, kept %3)</source>
        <translation>%1 (меток: %2, сохранён %3)</translation>
    </message>
</context>
<context>
    <name>spotra::KeyboardShortcutsDialog</name>
    <message>
        <source>Keyboard shortcuts</source>
        <translation>Сочетания клавиш</translation>
    </message>
    <message>
        <source>Key</source>
        <translation>Клавиша</translation>
    </message>
    <message>
        <source>What it does</source>
        <translation>Что делает</translation>
    </message>
    <message>
        <source>Open the %1 menu (in it, the underlined letter of an item chooses the item)</source>
        <translation>Открыть меню «%1» (в нём подчёркнутая буква пункта выбирает этот пункт)</translation>
    </message>
    <message>
        <source>Choose class %1 for new markers, in this order (with the picture focused)</source>
        <translation>Выбрать класс %1 для новых меток, в этом порядке (когда фокус на картинке)</translation>
    </message>
    <message>
        <source>Give the marker under the pointer that class (with the picture focused)</source>
        <translation>Дать метке под указателем этот класс (когда фокус на картинке)</translation>
    </message>
    <message>
        <source>Scroll the picture (with the picture focused)</source>
        <translation>Прокрутить картинку (когда фокус на картинке)</translation>
    </message>
    <message>
        <source>Scroll the picture by a page while no study is open</source>
        <translation>Прокрутить картинку на страницу, пока не открыта серия</translation>
    </message>
    <message>
        <source>End the typing in a number box of the tool strip and give the picture the keyboard</source>
        <translation>Закончить ввод в числовом поле панели инструментов и вернуть клавиатуру картинке</translation>
    </message>
    <message>
        <source>Open the picture of the chosen row of the study&apos;s table</source>
        <translation>Открыть картинку выбранной строки таблицы серии</translation>
    </message>
</context>
<context>
    <name>spotra::LevelsDialog</name>
    <message>
        <source>Levels</source>
        <translation>Уровни</translation>
    </message>
    <message>
        <source>Black point</source>
        <translation>Точка чёрного</translation>
    </message>
    <message>
        <source>White point</source>
        <translation>Точка белого</translation>
    </message>
    <message>
        <source>Gamma</source>
        <translation>Гамма</translation>
    </message>
    <message>
        <source>Auto</source>
        <translation>Авто</translation>
    </message>
    <message>
        <source>Reset</source>
        <translation>Сброс</translation>
    </message>
    <message>
        <source>Show the &amp;full range</source>
        <translation>Показать &amp;весь диапазон</translation>
    </message>
    <message>
        <source>Span the histogram and the sliders over every value the picture&apos;s format holds, not only those the picture takes</source>
        <translation>Растянуть гистограмму и ползунки на все значения, которые вмещает формат картинки, а не только на те, что в ней есть</translation>
    </message>
</context>
<context>
    <name>spotra::MainWindow</name>
    <message>
        <source>Opening %1...</source>
        <translation>Открывается %1...</translation>
    </message>
    <message>
        <source>&amp;Open image</source>
        <translation>&amp;Открыть изображение</translation>
    </message>
    <message>
        <source>Open image|Open image file</source>
        <translation>Открыть изображение|Открыть файл изображения</translation>
    </message>
    <message>
        <source>Open &amp;mask bitmap</source>
        <translation>Открыть &amp;маску</translation>
    </message>
    <message>
        <source>Open mask|Open mask bitmap</source>
        <translation>Открыть маску|Открыть точечный рисунок маски</translation>
    </message>
    <message>
        <source>&amp;Import markers from text</source>
        <translation>&amp;Импорт меток из текста</translation>
    </message>
    <message>
        <source>Import markers|Import markers from a text file</source>
        <translation>Импорт меток|Импорт меток из текстового файла</translation>
    </message>
    <message>
        <source>&amp;Save image</source>
        <translation>&amp;Сохранить изображение</translation>
    </message>
    <message>
        <source>Save image|Save image to a file</source>
        <translation>Сохранить изображение|Сохранить изображение в файл</translation>
    </message>
    <message>
        <source>Save markers as a &amp;bitmap</source>
        <translation>Сохранить метки как &amp;точечный рисунок</translation>
    </message>
    <message>
        <source>Save mask|Save an image with new markers on an empty (white) background</source>
        <translation>Сохранить маску|Сохранить изображение с новыми метками на пустом (белом) фоне</translation>
    </message>
    <message>
        <source>&amp;Export markers to text</source>
        <translation>&amp;Экспорт меток в текст</translation>
    </message>
    <message>
        <source>Export markers|Export markers to a text file</source>
        <translation>Экспорт меток|Экспорт меток в текстовый файл</translation>
    </message>
    <message>
        <source>E&amp;xit</source>
        <translation>В&amp;ыход</translation>
    </message>
    <message>
        <source>Exit|Exit application</source>
        <translation>Выход|Завершить работу программы</translation>
    </message>
    <message>
        <source>Clear s&amp;tatic markers</source>
        <translation>Очистить &amp;статические метки</translation>
    </message>
    <message>
        <source>Clear static markers|Clear all static markers</source>
        <translation>Очистить статические метки|Очистить все статические метки</translation>
    </message>
    <message>
        <source>Clear &amp;dynamic markers</source>
        <translation>Очистить &amp;динамические метки</translation>
    </message>
    <message>
        <source>Clear dynamic markers|Clear all dynamic markers</source>
        <translation>Очистить динамические метки|Очистить все динамические метки</translation>
    </message>
    <message>
        <source>&amp;About...</source>
        <translation>&amp;О программе...</translation>
    </message>
    <message>
        <source>About|Displays program information, version number, and copyright</source>
        <translation>О программе|Сведения о программе, номер версии и авторские права</translation>
    </message>
    <message>
        <source>Undo|Undo the last change to the markers</source>
        <translation>Отменить|Отменить последнее изменение меток</translation>
    </message>
    <message>
        <source>Redo|Redo the last change to the markers that was undone</source>
        <translation>Повторить|Повторить последнее отменённое изменение меток</translation>
    </message>
    <message>
        <source>Re&amp;cover last count</source>
        <translation>&amp;Восстановить последний подсчёт</translation>
    </message>
    <message>
        <source>Recover last count|Reopen the picture last counted and bring its markers back</source>
        <translation>Восстановить последний подсчёт|Снова открыть последнюю картинку подсчёта и вернуть её метки</translation>
    </message>
    <message>
        <source>Zoom &amp;in</source>
        <translation>&amp;Увеличить</translation>
    </message>
    <message>
        <source>Zoom in|Show the picture larger</source>
        <translation>Увеличить|Показать картинку крупнее</translation>
    </message>
    <message>
        <source>Zoom &amp;out</source>
        <translation>У&amp;меньшить</translation>
    </message>
    <message>
        <source>Zoom out|Show the picture smaller</source>
        <translation>Уменьшить|Показать картинку мельче</translation>
    </message>
    <message>
        <source>&amp;Actual size</source>
        <translation>&amp;Исходный размер</translation>
    </message>
    <message>
        <source>Actual size|Show the picture at 100 %, one screen pixel a picture pixel</source>
        <translation>Исходный размер|Показать картинку в масштабе 100 %, пиксель экрана на пиксель картинки</translation>
    </message>
    <message>
        <source>&amp;Fit to window</source>
        <translation>По размеру &amp;окна</translation>
    </message>
    <message>
        <source>Fit to window|Show the whole picture in the window</source>
        <translation>По размеру окна|Показать всю картинку в окне</translation>
    </message>
    <message>
        <source>&amp;File</source>
        <translation>&amp;Файл</translation>
    </message>
    <message>
        <source>File related commands</source>
        <translation>Команды для файлов</translation>
    </message>
    <message>
        <source>&amp;Edit</source>
        <translation>&amp;Правка</translation>
    </message>
    <message>
        <source>Edit</source>
        <translation>Правка</translation>
    </message>
    <message>
        <source>&amp;View</source>
        <translation>&amp;Вид</translation>
    </message>
    <message>
        <source>Zoom</source>
        <translation>Масштаб</translation>
    </message>
    <message>
        <source>&amp;Help</source>
        <translation>&amp;Справка</translation>
    </message>
    <message>
        <source>Help topics</source>
        <translation>Разделы справки</translation>
    </message>
    <message>
        <source>Open image</source>
        <translation>Открыть изображение</translation>
    </message>
    <message>
        <source>Save image</source>
        <translation>Сохранить изображение</translation>
    </message>
    <message>
        <source>Import markers from a text file</source>
        <translation>Импорт меток из текстового файла</translation>
    </message>
    <message>
        <source>Export markers to a text file</source>
        <translation>Экспорт меток в текстовый файл</translation>
    </message>
    <message>
        <source>[Empty] - </source>
        <translation>[Пусто] - </translation>
    </message>
    <message>
        <source>Open mask bitmap</source>
        <translation>Открыть маску</translation>
    </message>
    <message>
        <source>Save markers as a bitmap</source>
        <translation>Сохранить метки как точечный рисунок</translation>
    </message>
    <message>
        <source>Zoom %1</source>
        <translation>Масштаб %1</translation>
    </message>
    <message>
        <source>Open &amp;folder...</source>
        <translation>Открыть &amp;папку...</translation>
    </message>
    <message>
        <source>Open folder|Open a folder of pictures as a study, a count kept for each picture</source>
        <translation>Открыть папку|Открыть папку картинок как серию, с подсчётом для каждой картинки</translation>
    </message>
    <message>
        <source>&amp;Next picture</source>
        <translation>Следу&amp;ющая картинка</translation>
    </message>
    <message>
        <source>Next picture|Keep this picture&apos;s count and open the next picture of the study</source>
        <translation>Следующая картинка|Сохранить подсчёт этой картинки и открыть следующую картинку серии</translation>
    </message>
    <message>
        <source>Pre&amp;vious picture</source>
        <translation>Пр&amp;едыдущая картинка</translation>
    </message>
    <message>
        <source>Previous picture|Keep this picture&apos;s count and open the previous picture of the study</source>
        <translation>Предыдущая картинка|Сохранить подсчёт этой картинки и открыть предыдущую картинку серии</translation>
    </message>
    <message>
        <source>Export study s&amp;ummary...</source>
        <translation>Экспорт с&amp;водки серии...</translation>
    </message>
    <message>
        <source>Export study summary|Export the counts of every picture of the study as a table (CSV)</source>
        <translation>Экспорт сводки серии|Экспорт подсчётов всех картинок серии в таблицу (CSV)</translation>
    </message>
    <message>
        <source>Open &amp;recent</source>
        <translation>После&amp;дние</translation>
    </message>
    <message>
        <source>Open recent|Open one of the pictures and folders opened lately</source>
        <translation>Последние|Открыть одну из недавно открытых картинок и папок</translation>
    </message>
    <message>
        <source>Export study summary</source>
        <translation>Экспорт сводки серии</translation>
    </message>
    <message>
        <source>Open folder</source>
        <translation>Открыть папку</translation>
    </message>
    <message>
        <source>Picture %1 of %2 of the study; counts kept in %3</source>
        <translation>Картинка %1 из %2 серии; подсчёты хранятся в %3</translation>
    </message>
    <message>
        <source>This is the last picture of the study</source>
        <translation>Это последняя картинка серии</translation>
    </message>
    <message>
        <source>This is the first picture of the study</source>
        <translation>Это первая картинка серии</translation>
    </message>
    <message>
        <source>Open recent|Open %1</source>
        <translation>Последние|Открыть %1</translation>
    </message>
    <message>
        <source>&amp;Compare with marker text...</source>
        <translation>Ср&amp;авнить с текстом меток...</translation>
    </message>
    <message>
        <source>Compare|Compare the markers with a count in a marker text file: matched, missed and extra, class by class</source>
        <translation>Сравнить|Сравнить метки с подсчётом в текстовом файле меток: совпавшие, пропущенные и лишние, по классам</translation>
    </message>
    <message>
        <source>&amp;Propose markers...</source>
        <translation>П&amp;редложить метки...</translation>
    </message>
    <message>
        <source>Propose markers|Find the objects on the picture and propose markers for them</source>
        <translation>Предложить метки|Найти объекты на картинке и предложить для них метки</translation>
    </message>
    <message>
        <source>&amp;Study panel</source>
        <translation>Панель &amp;серии</translation>
    </message>
    <message>
        <source>Study panel|Show or hide the table of the study&apos;s pictures and their counts</source>
        <translation>Панель серии|Показать или скрыть таблицу картинок серии и их подсчётов</translation>
    </message>
    <message>
        <source>&amp;Levels...</source>
        <translation>Уро&amp;вни...</translation>
    </message>
    <message>
        <source>Levels|Set the black point, the white point and the gamma the picture is shown with</source>
        <translation>Уровни|Задать точку чёрного, точку белого и гамму, с которыми показывается картинка</translation>
    </message>
    <message>
        <source>Comparison &amp;panel</source>
        <translation>&amp;Панель сравнения</translation>
    </message>
    <message>
        <source>Comparison panel|Show or hide the comparison with another count</source>
        <translation>Панель сравнения|Показать или скрыть сравнение с другим подсчётом</translation>
    </message>
    <message>
        <source>Compare with marker text</source>
        <translation>Сравнить с текстом меток</translation>
    </message>
    <message>
        <source>Export comparison</source>
        <translation>Экспорт сравнения</translation>
    </message>
    <message>
        <source>R: %1</source>
        <translation>R: %1</translation>
    </message>
    <message>
        <source>G: %1</source>
        <translation>G: %1</translation>
    </message>
    <message>
        <source>B: %1</source>
        <translation>B: %1</translation>
    </message>
    <message>
        <source>page 1 of %1</source>
        <translation>страница 1 из %1</translation>
    </message>
    <message>
        <source>&amp;Keyboard shortcuts</source>
        <translation>Сочетания &amp;клавиш</translation>
    </message>
    <message>
        <source>Keyboard shortcuts|List every key of the window and what it does</source>
        <translation>Сочетания клавиш|Перечислить все клавиши окна и что они делают</translation>
    </message>
    <message>
        <source>Class &amp;names...</source>
        <translation>&amp;Имена классов...</translation>
    </message>
    <message>
        <source>Class names|Name the four classes; the names show beside the letters and go into every export</source>
        <translation>Имена классов|Дать имена четырём классам; имена показываются рядом с буквами и записываются при любом экспорте</translation>
    </message>
    <message>
        <source>Export markers &amp;as...</source>
        <translation>Экспорт меток &amp;как...</translation>
    </message>
    <message>
        <source>Export markers as|Export the markers as a CSV table or in the file of another program</source>
        <translation>Экспорт меток как|Экспортировать метки в таблицу CSV или в файл другой программы</translation>
    </message>
    <message>
        <source>Import mar&amp;kers from...</source>
        <translation>Импорт меток и&amp;з...</translation>
    </message>
    <message>
        <source>Import markers from|Add the markers of a CSV table or of another program&apos;s file</source>
        <translation>Импорт меток из|Добавить метки из таблицы CSV или из файла другой программы</translation>
    </message>
    <message>
        <source>Export marker meas&amp;urements...</source>
        <translation>Экспорт измере&amp;ний меток...</translation>
    </message>
    <message>
        <source>Export marker measurements|Write the picture&apos;s values under every marker to a CSV table</source>
        <translation>Экспорт измерений меток|Записать значения картинки под каждой меткой в таблицу CSV</translation>
    </message>
    <message>
        <source>CSV tables</source>
        <translation>Таблицы CSV</translation>
    </message>
    <message>
        <source>GeoJSON points</source>
        <translation>Точки GeoJSON</translation>
    </message>
    <message>
        <source>ImageJ Cell Counter files</source>
        <translation>Файлы Cell Counter из ImageJ</translation>
    </message>
    <message>
        <source>Marker text files</source>
        <translation>Текстовые файлы меток</translation>
    </message>
    <message>
        <source>Export markers as</source>
        <translation>Экспорт меток как</translation>
    </message>
    <message>
        <source>Import markers from</source>
        <translation>Импорт меток из</translation>
    </message>
    <message>
        <source>Export marker measurements</source>
        <translation>Экспорт измерений меток</translation>
    </message>
</context>
<context>
    <name>spotra::ObjectDetector</name>
    <message>
        <source>The picture is too small to find objects of %1 pixels or more in</source>
        <translation>Картинка слишком мала, чтобы искать на ней объекты размером от %1 пикселей</translation>
    </message>
    <message>
        <source>The object diameter must be from %1 to %2 pixels</source>
        <translation>Диаметр объекта должен быть от %1 до %2 пикселей</translation>
    </message>
</context>
<context>
    <name>spotra::PictureFormat</name>
    <message>
        <source>JPEG Image File</source>
        <translation>Изображение JPEG</translation>
    </message>
    <message>
        <source>Bitmaps</source>
        <translation>Точечные рисунки</translation>
    </message>
    <message>
        <source>Windows Bitmap</source>
        <translation>Точечный рисунок Windows</translation>
    </message>
    <message>
        <source>PNG image</source>
        <translation>Изображение PNG</translation>
    </message>
    <message>
        <source>TIFF image</source>
        <translation>Изображение TIFF</translation>
    </message>
</context>
<context>
    <name>spotra::ProposeDialog</name>
    <message>
        <source>Propose markers</source>
        <translation>Предложить метки</translation>
    </message>
    <message>
        <source> px</source>
        <translation> пкс</translation>
    </message>
    <message>
        <source>bright on dark</source>
        <translation>светлые на тёмном</translation>
    </message>
    <message>
        <source>dark on bright</source>
        <translation>тёмные на светлом</translation>
    </message>
    <message>
        <source>brightness</source>
        <translation>яркость</translation>
    </message>
    <message>
        <source>red</source>
        <translation>красный</translation>
    </message>
    <message>
        <source>green</source>
        <translation>зелёный</translation>
    </message>
    <message>
        <source>blue</source>
        <translation>синий</translation>
    </message>
    <message>
        <source>Only the visible part</source>
        <translation>Только видимая часть</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Отмена</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Закрыть</translation>
    </message>
    <message>
        <source>Object &amp;diameter</source>
        <translation>&amp;Диаметр объекта</translation>
    </message>
    <message>
        <source>&amp;Objects are</source>
        <translation>&amp;Объекты</translation>
    </message>
    <message>
        <source>C&amp;hannel</source>
        <translation>&amp;Канал</translation>
    </message>
    <message>
        <source>&amp;Sensitivity</source>
        <translation>&amp;Чувствительность</translation>
    </message>
    <message>
        <source>Cancelled</source>
        <translation>Отменено</translation>
    </message>
    <message>
        <source>Searching...</source>
        <translation>Поиск...</translation>
    </message>
    <message>
        <source>1 proposal</source>
        <translation>Предложений: 1</translation>
    </message>
    <message>
        <source>%1 proposals</source>
        <translation>Предложений: %1</translation>
    </message>
    <message>
        <source>&amp;Add as %1</source>
        <translation>&amp;Добавить как %1</translation>
    </message>
</context>
<context>
    <name>spotra::RecentList</name>
    <message>
        <source>%1 is no longer there; it has been removed from the recent list</source>
        <translation>%1 больше нет; запись убрана из списка последних</translation>
    </message>
</context>
<context>
    <name>spotra::RecoveryMessages</name>
    <message>
        <source>There is no count to recover</source>
        <translation>Нет подсчёта для восстановления</translation>
    </message>
    <message>
        <source>The count kept in %1 cannot be read: %2</source>
        <translation>Не удаётся прочитать подсчёт, сохранённый в %1: %2</translation>
    </message>
    <message>
        <source>it is no marker text file</source>
        <translation>это не текстовый файл меток</translation>
    </message>
    <message>
        <source>The picture of the kept count, %1, cannot be opened: %2</source>
        <translation>Не удаётся открыть картинку сохранённого подсчёта, %1: %2</translation>
    </message>
</context>
<context>
    <name>spotra::RegionFileMessages</name>
    <message>
        <source>it is not JSON: %1 at byte %2</source>
        <translation>это не JSON: %1 в байте %2</translation>
    </message>
    <message>
        <source>it is no GeoJSON FeatureCollection</source>
        <translation>это не GeoJSON FeatureCollection</translation>
    </message>
    <message>
        <source>feature %1 is no GeoJSON Feature</source>
        <translation>объект %1 — не GeoJSON Feature</translation>
    </message>
    <message>
        <source>feature %1 has no geometry; a region is a Polygon</source>
        <translation>у объекта %1 нет геометрии, а область — это Polygon</translation>
    </message>
    <message>
        <source>feature %1 is a %2; a region is a Polygon</source>
        <translation>объект %1 — это %2, а область — это Polygon</translation>
    </message>
    <message>
        <source>feature %1 is a polygon with holes, which a region cannot have</source>
        <translation>объект %1 — многоугольник с дырами, а у области их быть не может</translation>
    </message>
    <message>
        <source>the coordinates of feature %1 are no ring of x, y numbers</source>
        <translation>координаты объекта %1 — не кольцо из пар чисел x, y</translation>
    </message>
    <message>
        <source>feature %1: %2</source>
        <translation>объект %1: %2</translation>
    </message>
    <message>
        <source>it holds %1 regions, more than %2</source>
        <translation>в нём %1 областей, больше %2</translation>
    </message>
    <message>
        <source>its scale is no pixel width and height greater than 0 in nm, um, mm, cm or m</source>
        <translation>его масштаб — не ширина и высота пикселя больше 0 в nm, um, mm, cm или m</translation>
    </message>
    <message>
        <source>it has %1 bytes, more than %2</source>
        <translation>в нём %1 байт, больше %2</translation>
    </message>
    <message>
        <source>Cannot read regions from %1: %2.</source>
        <translation>Не удаётся прочитать области из %1: %2.</translation>
    </message>
</context>
<context>
    <name>spotra::RegionMessages</name>
    <message>
        <source>Region %1</source>
        <translation>Область %1</translation>
    </message>
    <message>
        <source>A region needs at least three different corners.</source>
        <translation>Области нужны хотя бы три разные вершины.</translation>
    </message>
    <message>
        <source>A region needs an area: its corners lie on one line.</source>
        <translation>Области нужна площадь, а её вершины лежат на одной прямой.</translation>
    </message>
    <message>
        <source>A region may have at most %1 corners, not %2.</source>
        <translation>У области может быть не больше %1 вершин, а не %2.</translation>
    </message>
    <message>
        <source>A region&apos;s corner lies too far from the picture (more than %1 pixels).</source>
        <translation>Вершина области лежит слишком далеко от картинки (дальше %1 пикселей).</translation>
    </message>
</context>
<context>
    <name>spotra::RegionsFeature</name>
    <message>
        <source>Region tools</source>
        <translation>Инструменты областей</translation>
    </message>
    <message>
        <source>GeoJSON files</source>
        <translation>Файлы GeoJSON</translation>
    </message>
    <message>
        <source>All files</source>
        <translation>Все файлы</translation>
    </message>
    <message>
        <source>Export regions</source>
        <translation>Экспорт областей</translation>
    </message>
    <message>
        <source>Import regions</source>
        <translation>Импорт областей</translation>
    </message>
    <message>
        <source>Export region counts</source>
        <translation>Экспорт подсчёта по областям</translation>
    </message>
    <message>
        <source>CSV files</source>
        <translation>Файлы CSV</translation>
    </message>
    <message>
        <source>Re&amp;gions</source>
        <translation>Обл&amp;асти</translation>
    </message>
    <message>
        <source>Regions|Draw regions, and give the size of the picture&apos;s pixels</source>
        <translation>Области|Рисование областей и размер пикселей картинки</translation>
    </message>
    <message>
        <source>&amp;Markers</source>
        <translation>&amp;Метки</translation>
    </message>
    <message>
        <source>Markers|The left button places markers</source>
        <translation>Метки|Левая кнопка ставит метки</translation>
    </message>
    <message>
        <source>&amp;Rectangle</source>
        <translation>&amp;Прямоугольник</translation>
    </message>
    <message>
        <source>Rectangle|The left button draws a rectangular region from corner to corner</source>
        <translation>Прямоугольник|Левая кнопка рисует прямоугольную область от угла до угла</translation>
    </message>
    <message>
        <source>&amp;Ellipse</source>
        <translation>&amp;Эллипс</translation>
    </message>
    <message>
        <source>Ellipse|The left button draws an elliptic region in the box dragged</source>
        <translation>Эллипс|Левая кнопка рисует эллиптическую область в протянутой рамке</translation>
    </message>
    <message>
        <source>&amp;Polygon</source>
        <translation>Много&amp;угольник</translation>
    </message>
    <message>
        <source>Polygon|Click the corners of a region; a double click or Enter closes it, Backspace takes back a corner</source>
        <translation>Многоугольник|Щёлкайте по вершинам области; двойной щелчок или клавиша ввода замыкает её, клавиша возврата убирает последнюю вершину</translation>
    </message>
    <message>
        <source>&amp;Freehand</source>
        <translation>От &amp;руки</translation>
    </message>
    <message>
        <source>Freehand|The left button draws a region along the path dragged</source>
        <translation>От руки|Левая кнопка рисует область по протянутому пути</translation>
    </message>
    <message>
        <source>&amp;Delete region</source>
        <translation>Уд&amp;алить область</translation>
    </message>
    <message>
        <source>Remove region|Remove the chosen region</source>
        <translation>Удалить область|Удалить выбранную область</translation>
    </message>
    <message>
        <source>Set &amp;scale...</source>
        <translation>Задать мас&amp;штаб...</translation>
    </message>
    <message>
        <source>Set scale|Give the size of the picture&apos;s pixels from a known length or directly</source>
        <translation>Задать масштаб|Указать размер пикселей картинки по известной длине или напрямую</translation>
    </message>
    <message>
        <source>Remove s&amp;cale</source>
        <translation>Убрать масшта&amp;б</translation>
    </message>
    <message>
        <source>Remove scale|Count in pixels again, without a size of the pixels</source>
        <translation>Убрать масштаб|Снова считать в пикселях, без размера пикселя</translation>
    </message>
    <message>
        <source>&amp;Apply to every picture of the study</source>
        <translation>Применить ко &amp;всем картинкам серии</translation>
    </message>
    <message>
        <source>Apply to every picture of the study|Give every picture of the study this scale</source>
        <translation>Применить ко всем картинкам серии|Задать этот масштаб каждой картинке серии</translation>
    </message>
    <message>
        <source>Export re&amp;gions...</source>
        <translation>Экспорт об&amp;ластей...</translation>
    </message>
    <message>
        <source>Export regions|Write the regions and the scale to a GeoJSON file</source>
        <translation>Экспорт областей|Записать области и масштаб в файл формата ГеоДжейсон</translation>
    </message>
    <message>
        <source>Im&amp;port regions...</source>
        <translation>Импо&amp;рт областей...</translation>
    </message>
    <message>
        <source>Import regions|Add the regions of a GeoJSON file</source>
        <translation>Импорт областей|Добавить области из файла формата ГеоДжейсон</translation>
    </message>
    <message>
        <source>Export region coun&amp;ts...</source>
        <translation>Экспорт подсчёта по о&amp;бластям...</translation>
    </message>
    <message>
        <source>Export region counts|Write the counts, areas and densities of the regions to a CSV file</source>
        <translation>Экспорт подсчёта по областям|Записать число меток, площади и плотности областей в файл CSV</translation>
    </message>
    <message>
        <source>Re&amp;gions panel</source>
        <translation>Панель обл&amp;астей</translation>
    </message>
    <message>
        <source>Regions panel|Show or hide the counts and densities of the regions</source>
        <translation>Панель областей|Показать или скрыть число меток и плотности в областях</translation>
    </message>
    <message>
        <source>Grid cell co&amp;unts</source>
        <translation>Подсчёт в я&amp;чейках сетки</translation>
    </message>
    <message>
        <source>Grid cell counts|Show the count of each cell of the grid in its corner</source>
        <translation>Подсчёт в ячейках сетки|Показать число меток каждой ячейки сетки в её углу</translation>
    </message>
</context>
<context>
    <name>spotra::RegionsPanel</name>
    <message>
        <source>per mm²</source>
        <translation>на мм²</translation>
    </message>
    <message>
        <source>per µm²</source>
        <translation>на мкм²</translation>
    </message>
    <message>
        <source>per cm²</source>
        <translation>на см²</translation>
    </message>
    <message>
        <source>per m²</source>
        <translation>на м²</translation>
    </message>
    <message>
        <source>per ha</source>
        <translation>на га</translation>
    </message>
    <message>
        <source>per megapixel</source>
        <translation>на мегапиксель</translation>
    </message>
    <message>
        <source>MP</source>
        <translation>Мп</translation>
    </message>
    <message>
        <source>ha</source>
        <translation>га</translation>
    </message>
    <message>
        <source>Regions</source>
        <translation>Области</translation>
    </message>
    <message>
        <source>Grid cells</source>
        <translation>Ячейки сетки</translation>
    </message>
    <message>
        <source>Densities %1</source>
        <translation>Плотности %1</translation>
    </message>
</context>
<context>
    <name>spotra::RegionsTableModel</name>
    <message>
        <source>The outline crosses itself: what it holds follows the even-odd rule.</source>
        <translation>Контур пересекает сам себя: что в нём, решает правило чётности.</translation>
    </message>
    <message>
        <source>(whole picture)</source>
        <translation>(вся картинка)</translation>
    </message>
    <message>
        <source>%1 (crosses itself)</source>
        <translation>%1 (самопересечение)</translation>
    </message>
    <message>
        <source>Region</source>
        <translation>Область</translation>
    </message>
    <message>
        <source>Area, px</source>
        <translation>Площадь, пикс.</translation>
    </message>
    <message>
        <source>Area</source>
        <translation>Площадь</translation>
    </message>
    <message>
        <source>Total</source>
        <translation>Всего</translation>
    </message>
    <message>
        <source>R %1</source>
        <translation>R %1</translation>
    </message>
    <message>
        <source>G %1</source>
        <translation>G %1</translation>
    </message>
    <message>
        <source>B %1</source>
        <translation>B %1</translation>
    </message>
    <message>
        <source>K %1</source>
        <translation>K %1</translation>
    </message>
    <message>
        <source>Total %1</source>
        <translation>Всего %1</translation>
    </message>
</context>
<context>
    <name>spotra::ScaleDialog</name>
    <message>
        <source>nm</source>
        <translation>нм</translation>
    </message>
    <message>
        <source>µm</source>
        <translation>мкм</translation>
    </message>
    <message>
        <source>mm</source>
        <translation>мм</translation>
    </message>
    <message>
        <source>cm</source>
        <translation>см</translation>
    </message>
    <message>
        <source>m</source>
        <translation>м</translation>
    </message>
    <message>
        <source>Set scale</source>
        <translation>Задать масштаб</translation>
    </message>
    <message>
        <source>A &amp;known length on the picture</source>
        <translation>&amp;Известная длина на картинке</translation>
    </message>
    <message>
        <source>&amp;Pixels along it:</source>
        <translation>&amp;Пикселей вдоль неё:</translation>
    </message>
    <message>
        <source>&amp;Measures:</source>
        <translation>&amp;Длина:</translation>
    </message>
    <message>
        <source>&amp;Unit:</source>
        <translation>&amp;Единица:</translation>
    </message>
    <message>
        <source>The &amp;size of a pixel</source>
        <translation>&amp;Размер пикселя</translation>
    </message>
    <message>
        <source>&amp;Width:</source>
        <translation>&amp;Ширина:</translation>
    </message>
    <message>
        <source>&amp;Height:</source>
        <translation>&amp;Высота:</translation>
    </message>
    <message>
        <source>U&amp;nit:</source>
        <translation>Едини&amp;ца:</translation>
    </message>
</context>
<context>
    <name>spotra::ScaleMessages</name>
    <message>
        <source>&apos;%1&apos; is no pixel size: a number greater than 0 and a unit (nm, um, mm, cm, m) are needed, as in 0.25um.</source>
        <translation>«%1» — не размер пикселя: нужны число больше 0 и единица (nm, um, mm, cm, m), например 0.25um.</translation>
    </message>
</context>
<context>
    <name>spotra::StudyMessages</name>
    <message>
        <source>The count in %1 cannot be read: %2</source>
        <translation>Не удаётся прочитать подсчёт в %1: %2</translation>
    </message>
    <message>
        <source>Cannot open folder %1</source>
        <translation>Не удаётся открыть папку %1</translation>
    </message>
    <message>
        <source>The folder %1 holds no pictures</source>
        <translation>В папке %1 нет картинок</translation>
    </message>
    <message>
        <source>The count kept in %1 cannot be read: %2. The picture opens without markers, and its file is left as it is; a new count of this picture will be kept in %3</source>
        <translation>Не удаётся прочитать подсчёт, сохранённый в %1: %2. Картинка открывается без меток, а этот файл остаётся как есть; новый подсчёт этой картинки будет сохраняться в %3</translation>
    </message>
    <message>
        <source>The count file %1 cannot be replaced: %2. The picture opens without markers, and the file is left as it is; a new count of this picture will be kept in %3</source>
        <translation>Файл подсчёта %1 нельзя заменить: %2. Картинка открывается без меток, а этот файл остаётся как есть; новый подсчёт этой картинки будет сохраняться в %3</translation>
    </message>
    <message>
        <source>The count of %1 in %2 was changed by another window or program since it was read here. So as not to overwrite that change, this count is kept in %3</source>
        <translation>Подсчёт %1 в %2 изменён другим окном или программой после того, как был прочитан здесь. Чтобы не затереть это изменение, этот подсчёт сохранён в %3</translation>
    </message>
    <message>
        <source>The count of %1 cannot be kept in %2: %3. The markers stay as they are</source>
        <translation>Не удаётся сохранить подсчёт %1 в %2: %3. Метки остаются как есть</translation>
    </message>
    <message>
        <source>The count of %1 cannot be kept in %2: %3. The count is kept in the recovery file %4; Edit &gt; Recover last count brings it back</source>
        <translation>Не удаётся сохранить подсчёт %1 в %2: %3. Подсчёт сохранён в файле восстановления %4; Правка &gt; Восстановить последний подсчёт вернёт его</translation>
    </message>
    <message>
        <source>The count of %1 cannot be kept in %2: %3. Nor can it be kept in the recovery file %4: %5. The count is lost</source>
        <translation>Не удаётся сохранить подсчёт %1 в %2: %3. Сохранить его в файле восстановления %4 тоже не удаётся: %5. Подсчёт потерян</translation>
    </message>
    <message>
        <source>The count of %1 cannot be kept in %2: %3. The picture had no markers</source>
        <translation>Не удаётся сохранить подсчёт %1 в %2: %3. На картинке не было меток</translation>
    </message>
    <message>
        <source>The picture %1 cannot be read and is passed over: %2</source>
        <translation>Не удаётся прочитать картинку %1, она пропущена: %2</translation>
    </message>
    <message>
        <source>The picture %1 is no longer in the study folder; its count stays in %2</source>
        <translation>Картинки %1 больше нет в папке серии; её подсчёт остаётся в %2</translation>
    </message>
</context>
<context>
    <name>spotra::StudyPanel</name>
    <message>
        <source>Study</source>
        <translation>Серия</translation>
    </message>
    <message>
        <source>The study&apos;s %1 is a link or no folder and is left alone; counts are kept in %2</source>
        <translation>%1 серии — ссылка или не папка, и программа её не трогает; подсчёты хранятся в %2</translation>
    </message>
    <message>
        <source>The study folder cannot be written; counts are kept in %1</source>
        <translation>В папку серии нельзя записать; подсчёты хранятся в %1</translation>
    </message>
    <message>
        <source>Counts are kept in %1</source>
        <translation>Подсчёты хранятся в %1</translation>
    </message>
</context>
<context>
    <name>spotra::StudyTableModel</name>
    <message>
        <source>Picture</source>
        <translation>Картинка</translation>
    </message>
    <message>
        <source>Total</source>
        <translation>Всего</translation>
    </message>
    <message>
        <source>The count file cannot be read: %1</source>
        <translation>Не удаётся прочитать файл подсчёта: %1</translation>
    </message>
    <message>
        <source>not counted</source>
        <translation>не подсчитано</translation>
    </message>
    <message>
        <source>%1 (picture gone)</source>
        <translation>%1 (картинки нет)</translation>
    </message>
    <message>
        <source>%1 (cannot be read)</source>
        <translation>%1 (не читается)</translation>
    </message>
    <message>
        <source>The picture is no longer in the study folder; its count stays in %1</source>
        <translation>Картинки больше нет в папке серии; её подсчёт остаётся в %1</translation>
    </message>
    <message>
        <source>The picture cannot be read: %1</source>
        <translation>Не удаётся прочитать картинку: %1</translation>
    </message>
</context>
<context>
    <name>spotra::TallyMessages</name>
    <message>
        <source>The grid has %1 cells, more than %2 can be counted: choose a wider spacing.</source>
        <translation>В сетке %1 ячеек, а сосчитать можно не больше %2: выберите шаг сетки крупнее.</translation>
    </message>
</context>
<context>
    <name>spotra::ToolStrip</name>
    <message>
        <source>Counters</source>
        <translation>Счётчики</translation>
    </message>
    <message>
        <source>Show grid</source>
        <translation>Сетка</translation>
    </message>
    <message>
        <source>Grid spacing</source>
        <translation>Шаг сетки</translation>
    </message>
    <message>
        <source>Point size</source>
        <translation>Размер точки</translation>
    </message>
    <message>
        <source>Invert</source>
        <translation>Инверсия</translation>
    </message>
</context>
</TS>
