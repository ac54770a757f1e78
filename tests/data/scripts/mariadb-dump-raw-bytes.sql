/*M!999999\- enable the sandbox mode */ 
-- MariaDB dump 10.19  Distrib 10.11.19-MariaDB, for debian-linux-gnu (x86_64)
--
-- Host: 127.0.0.1    Database: rawbytes
-- ------------------------------------------------------
-- Server version	10.11.19-MariaDB-0+deb12u1

/*!40101 SET @OLD_CHARACTER_SET_CLIENT=@@CHARACTER_SET_CLIENT */;
/*!40101 SET @OLD_CHARACTER_SET_RESULTS=@@CHARACTER_SET_RESULTS */;
/*!40101 SET @OLD_COLLATION_CONNECTION=@@COLLATION_CONNECTION */;
/*!40101 SET NAMES utf8mb4 */;
/*!40103 SET @OLD_TIME_ZONE=@@TIME_ZONE */;
/*!40103 SET TIME_ZONE='+00:00' */;
/*!40014 SET @OLD_UNIQUE_CHECKS=@@UNIQUE_CHECKS, UNIQUE_CHECKS=0 */;
/*!40014 SET @OLD_FOREIGN_KEY_CHECKS=@@FOREIGN_KEY_CHECKS, FOREIGN_KEY_CHECKS=0 */;
/*!40101 SET @OLD_SQL_MODE=@@SQL_MODE, SQL_MODE='NO_AUTO_VALUE_ON_ZERO' */;
/*!40111 SET @OLD_SQL_NOTES=@@SQL_NOTES, SQL_NOTES=0 */;

--
-- Table structure for table `pictures`
--

DROP TABLE IF EXISTS `pictures`;
/*!40101 SET @saved_cs_client     = @@character_set_client */;
/*!40101 SET character_set_client = utf8mb4 */;
CREATE TABLE `pictures` (
  `id` int(11) NOT NULL,
  `picture` mediumblob DEFAULT NULL,
  `flags` bit(10) DEFAULT NULL,
  `code` varbinary(8) DEFAULT NULL,
  `caption` varchar(40) DEFAULT NULL,
  PRIMARY KEY (`id`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;
/*!40101 SET character_set_client = @saved_cs_client */;

--
-- Dumping data for table `pictures`
--

LOCK TABLES `pictures` WRITE;
/*!40000 ALTER TABLE `pictures` DISABLE KEYS */;
INSERT INTO `pictures` VALUES
(1,'\0	\n\r\Z !\"#$%&\'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`abcdefghijklmnopqrstuvwxyz{|}~€‚ƒ„…†‡ˆ‰Š‹ŒŽ‘’“”•–—˜™š›œžŸ ¡¢£¤¥¦§¨©ª«¬­®¯°±²³´µ¶·¸¹º»¼½¾¿ÀÁÂÃÄÅÆÇÈÉÊËÌÍÎÏÐÑÒÓÔÕÖ×ØÙÚÛÜÝÞßàáâãäåæçèéêëìíîïðñòóôõö÷øùúûüýþÿ\0	\n\r\Z !\"#$%&\'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`abcdefghijklmnopqrstuvwxyz{|}~€‚ƒ„…†‡ˆ‰Š‹ŒŽ‘’“”•–—˜™š›œžŸ ¡¢£¤¥¦§¨©ª«¬­®¯°±²³´µ¶·¸¹º»¼½¾¿ÀÁÂÃÄÅÆÇÈÉÊËÌÍÎÏÐÑÒÓÔÕÖ×ØÙÚÛÜÝÞßàáâãäåæçèéêëìíîïðñòóôõö÷øùúûüýþÿ','ª','€þ\0','hÃ©llo â‚¬'),
(2,'¥MÊ%0»m,ÞÖ#{.Ù?rËqD”ÖI<\\4`¾1 iþÚ îè¹™\\|)™ý¯å“%<ÖT¯Mú×\' ®³þé#/Šò!žä‘Å±ìµV;üo“B~ËÈþ)UåÍŽFÜŽÔ·ÂvM*ZMvwø]†JÖ½£@éÈËÌÉ5öÍa\"jáS8®\Z4\0M3º\r$jÀL±ºò>;ùîõ÷Ÿ+I4¯‡õRi¹K\r˜.…»U¶r¨rczÍtfü¶ñ„c°ä²º)p4tðd¬h÷\0õ°+=Æfô[Þª,ÊíÍ+QWAMîJò³OC\n4GÞcl€l•{¦„ÖCµê×BM	á]LXHò=¦÷6a2ç â¦fçô~„gåFÕ>Èâ¡%{Û%l›>O»IFïp0ËùSrRÜÎ­×d¶£/»	­êá	Ä©— 9u5+‡‹\\ŠBØ„ÏLý§-Ž]Ù%‰-…*q\"‡>è­Õ‰Bz8R†\\gŸœi”ä[Š±	€	aó}ä6ÝýÉnu¯eGÏ±B$‚ÜS+Ã|–ë^P‰ä†º¨¥}žo¶]\0«Ã*óŽf.‡-IÌÉ™›w+OÇ¦ýL‘JÛGu+D¸5Àç	}ú‡é#/!ò&‡xivëüÃ\'õ“e\'K©‚›Döø‰2oú”’íîî<fŸ+ò”ê\'æ‰Ækk&.H†¸C9ºvþøÉQûæÏšHÕ°À¡=©\0¦­Ë=d”¾!ÉÇ\'¸ÛŒ4\Z’Lˆß¡a¿ÛÌh)ÒæF’øAWñÔ¯˜‚…Ïzš÷É=UR&jþpçªæÚGb|.Y¯.£z¼„g\nÓÄÓkÀŠ­ÿŽ¸@n/ŠÄÌäÝŸAÙòú\0%Èïå7rOM7ê+\0@w›A€ß92$™bÆ…r\0šëŽ¡|óx~Òcÿ×)ƒtÙ½tü­×¹Êe•\"iýfŸcvîq‡—7ý_røÕJÉmHÔ\Z^Éæ 9(T¨a^ïŸÁ¿©âV7()³×?jÂ¶žÝ,òd¾äb¥ºòÒ~ÏÀí ƒc ­¹‹«†¢˜!w6óîÅ€ÜüCþ]›Mx§£ë¹(eÈQ~Ð!ö¦RÚ5$‡+j1×ÿäXwDÕëx>––‰¾‚…eà~_}xN`§!Ê€}v3í4óvå¿–w=ac&¾[å…6³o¼®Hh‚h§Ñ¾^Ÿ\'hý÷ Ð3ÊO.SËŠÑ‘Õ\ZŸ¶ÔÕ	ºdÈÏhÞPØ:.ÏºëSB\ZHË-½WJ²‘RW\"7Äûeš@÷¡Æ,RqÏdò]oÌPÄ·?L~b¥<Çéœ×ÙÇ¼äà[úîxäê[òÌ6\"A·Ü».âB* (ÁE\r!8cCû“Tq!³Q¥ŒéI‚õj†y£¾e]ÎRŽ§ÀV‡:¸ç5É¾‡À¼J¸©)âuZ—ž \0qL”ÝÕºCútµ›6¶rÓšDh»óQD|Læ1 JŠÍ‡³ãüT\0Ï_yQ5dHÓfÔYž ™ôÀßî)çYs5…v?«†\Zˆß‡—o+V…xgQ§bÇ¨zÂðñ\rßwlÈ\'WJ\r96R°HF\"!ºf!Ä6~ih9,“ô3C2h–£¬Ø…\n³ƒ¼¤ó“Óß2±ðn.“Wß\0g“²û0û^ý±…Q‘mvÿT8)û5§¶0ÍÊ,Ø¾i›†ÛWÂwë@²§Oæ¥Víàƒv@«ìybˆšOO~§²Rx§`„4T4dÄMKš˜ÞŒd76iÆíÌßq—íHƒÏ|Ü×uu\\?èÝ …2Ö|ÌP€Ø÷é\nÑ]§Çú6€oRf²3éhó½¯Òék^È>¶ŒÃÌ&Ö×´‡7r›ÍpÈìlTB#bðsJ´Óï–@ðµuˆÀÚ_ö·}š¤õøÛ+¹N›Å+¦G°k$–€3Iw_ç±NjÎU.˜eým(à;<‡ÖwGòü÷ïIû~ÿTR¤ïþ—î¿ÚÖ&\\¸\n©0÷øImÔ@­0»®òk‘Þ¯Ø€\Z”•µüÎª‹°hü<©b¢™A,ÌÏÌ™7aóÀK*lêY3\\×3¼Gž„š^×£\nÜþ<×Ïä\"ÆOóÓ4*ñlMÚ>-o>Bñ	|æ_»J+–ÿë‚\Z(ÇŸŸTù¡¼àðUJ;¹SÕôÅç‹ª•ªMžÛ~ÀÆÀwç‘\0¤†‰ØP“HKŒÿ±+øÃfwžÊîi‚Åë,µ wË„¤ôg`lb/\\”¹·ÎL~ü¿6¾í)O¡°\n0høm…Ú1äC‚­f\\Á*\Z½êù Ë=.ƒ£w-É]åQ½xqXƒ´„÷3J¢e˜á5ñ¥¾ƒÇ?¿öÂVázIïcPp\'¿Gä1Å&ç­¥wô;»I©q\\çJàLˆÖÒ~O\rŠ—«U…û7¢é÷:Nlô’=ƒgºÝ…zy1Ç”ÔS–Iâ®Gâ\0’_¸ÞÑo\\F\\uYd(,ýŒYiFbg!Ð±«ü.ÑôDˆ_»S¾¶ä$=¶}¤Ã•7ýä\rD\n|-r]U4Ÿ€	1c…	ízã4³0[‹?îü8>>ÏFttKìËT	Ç×Ê\Z¹­Í{«ß¤Í¦K´Øº7_#¦Ýf\nsG×Ëèˆ‹3€>Þy“9œ±U=‰+îKá?C–Ð“Œ|,“èqÅg»ë›ôðž|ªq`ÄÊ´Sz¥¦ûŠ‘n—Q\"²áÆáµ7sOÕ¬´Gg0ó‰AÓ4Ò<þËLÕ8Âçê“´•´ÈÄ¤ÿÂã™^›JßÁv-©¥|¦hÚ\rƒþ™ŸßÜÇí·³ç\"u2Ñ¿ÍN`×ùÍá¯/W¹¢»&ŸY8–¯×P”j`Ó]6´Ò›Ë2dYþˆIeÒ>JP63&WûïÜ¥IyµVˆ2 ²bæÅ\npÊázrQX¡é›Öý\"|ÇqÓžÌø|,XW·Â_”Ê¹:«Å«Î!?Ø³}Æaï‘°yßŽ®O{B/dŠAâïzQ¼´nÏÀj˜óhtçC…á¼~Îl@>.ŠÅJŸÇ,Zv¤`7\"¹˜b!Ÿ-s“@Ì¶ÎíCZ»³ÓìÍ´2]•:ŠpÏRÜe›OÂŸ[tþ‚Þ²\09’}8£k°,ÕÉq.²Ùâ®çiÛAú`…YSx…V·±Ò/gŸFEù÷y{ãD³™DH{ª<ÙVOìÏi:”¸ùi›d8žå9R¦ãï¹”V$ïø*©‡7úÞúa¤·.’€}(FÊJ—¼_V4ž§Â^¶£u¼E½z6ÎnýØÿP™)HtSFâÍ-áõao¾ÙI‘$×­ àZTÁ—â²dð+¥ëÛOÍ)©˜×¼öF™¯`qå+K¾Õ¸{áÊ…:t\\g9q0`€útês9)Ð%áD:4ëÈWbó/F¿Ïy¾më™=EÚ,g:µV»®‚>z¾¶ú´3¶§9|‚µbä\ná:\nù8%„^L”ÂI€‰ã¯Mù÷&]ÈóQåÉu&¸¨nŸClV¸ï©ïÆµ «÷ªt\nëJI‹Ä‹ †¶G0fÚ2¹yH$›®¹}³Ï«¬¥ö¼|x²MEièÏäÊšV!Iš®%a([›´ï¶Û\"ø£YƒT‰y\noÌåf2d{B(%®E`Š¥l¤§\røÏ¬YÔ,«ýÌƒí\r¢ Ô¨P/	OkI.·¹Ø°N©u„ôžèŽ¹ŒCó3¹MtÍ.D>h]„»LZR³|âÿm°Çël¥\r7!Í³tÀÑÀr€\n†Þ{vµh¦ÙŽ˜ÿnPôˆE™-©øR£çl\Zk¸à]ÞG˜9MDšM´1VíË.Ô­Ë«xgEvÜ5\n¢!8=ùEÛ[rK9µþ\'²nr%‹Z‡‰#dÐ¹ˆ¦è©Ò‰ÌØ¢ÖÄMÆÅÑIz‚Á{e;,Ï¦â¡é\0òð¯ÂxÁµ Éˆ¤$r‡†ò²ôqH!ºhV»zXNëZ¤Ã¹Û>ÑN€À4º¶šç-ŒÊ”ä9æôYLB»úy½®Ã	f\0„[œŒ¥‚{‡à.ü-gAØ”¾âÀ»—ÐÜƒ´zÅBb¾ h¨$(äÂÉÔþ\r7ììßÔòZ!áËûEvfÍ–©Æë<.q\'4þ-nèf«÷ÕGÐJ¤«a_Œ†, Ä‚˜Ê×\Z›ÂßƒœgC\Zj¿íúH»®fé\Z \"Ñ¥Œpà•fkèÏãhh\\Þ?F$þ\\Tÿq–lQJi3î0g.ÔrƒâÙODQä–w£Nž„¦mMvÈ§ÂO•r/eíL^ÜªÍ:´>k%”ú²	þ/fø›-gGðŠt™3\0°cM™Xª³æö~¨º[8˜#è09RÉì1ÓCÔ´\'¿S¸V.©õ›L…06z;NþŠ<¦ï}Sƒ»e‘ÎhAzz06úku,WN‡ÙÉ8•=+ow|}%¬2nY›¯+ì]¢ÒÐ-}KUM°Ghep©\"õþ¨# e»Ò/²SüþE„›îTÞÅ™;\"vzeêyüÈÊ¯ÂÏ,t­Úœ™ú8óÖÒ™êJ«m*µÉî•«-Š_âÐ{=nÀ^ÇŠªM¹Ur³Éÿ£`SÈ\0Y5}è€´3ÀEÕ&©ãˆ—¹œÀÿüº	<ÁåŸMê¦÷FŠI`ÈX{•\r×Ð+Âü¸Ž¥Rý±GfSWŸ˜Ä¸_‹žóe¤àÎ7…¹É£Åñˆ9hæÑQ¡MŽðÒ\'ŒÈ¹Ê“>„æœµ¸‡|#1Ó8TZ<ÎÉ®ÌÈÿ¬³_IÓ“Dm­!Ó\"xÝÎmŒCMqz?Ã“CÄŒ\"‹mrž0¸(¸$>¦oêGäŒäï8÷r–®©uojrX‰Ù¿ Œ-9ÌÇÑs¾¨€$ôDÜèèa®a9ÎTc\'àed‡g— µiÕ‡µS¡µœ5Yµ×è4¯6Nºñø*¬£óA7€Çkµ€\nbŽßÄRßDF8mÂ,íh$¥­ìøi|hµÃ52@fáéá\"ðVÌzðñH<þÃ zuÈr|0f\0îÍ{pÓ†Nï	õ51_IS¥6Ã$+\'”êËj_êj>jÛ8,´0,z3-¼Œšž—Kü«b(&:mÅéÐk(EÜ\\–â‚D™²¦Ã0SâSò¦ŒÓ\n®v¶¨\0z¯(R5 Ù¬» >êRl}Ð-lo“…Ü<ZàU‘È®ƒ.k„H#\"È›\' \"%¹&H9üŒæ[3‚›ÊÑXã0ë¯¥iÆs6j³«Ža%-PŸ†\\Iö1Ä‚-r!—‰Bµ','\0','',NULL),
(3,'\0ÿ','ÿ','\'\\\"','it\'s');
/*!40000 ALTER TABLE `pictures` ENABLE KEYS */;
UNLOCK TABLES;
/*!40103 SET TIME_ZONE=@OLD_TIME_ZONE */;

/*!40101 SET SQL_MODE=@OLD_SQL_MODE */;
/*!40014 SET FOREIGN_KEY_CHECKS=@OLD_FOREIGN_KEY_CHECKS */;
/*!40014 SET UNIQUE_CHECKS=@OLD_UNIQUE_CHECKS */;
/*!40101 SET CHARACTER_SET_CLIENT=@OLD_CHARACTER_SET_CLIENT */;
/*!40101 SET CHARACTER_SET_RESULTS=@OLD_CHARACTER_SET_RESULTS */;
/*!40101 SET COLLATION_CONNECTION=@OLD_COLLATION_CONNECTION */;
/*!40111 SET SQL_NOTES=@OLD_SQL_NOTES */;

-- Dump completed
